#pragma once
// Text from outside (names from channel files, file names, arguments) made fit for a terminal: nothing is
// printed that a terminal would take as a control, and every escape can be told from the text around it.
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::nme {

// A name from a channel file (code page 437 bytes) in UTF-8; the control bytes 1 to 31 and 127 as \xNN,
// the backslash as \\ so that an escape always means one.
std::string ShownName(std::string_view cp437);
// A file name or an argument: UTF-8 as it is, control characters (C0, DEL, C1), the marks that reorder
// text and bytes that are no UTF-8 escaped (\e, \xNN), as the editor shows outside text.
std::string ShownHostText(std::string_view bytes);

// The characters of UTF-8 text; nothing when the bytes are not UTF-8 (overlong forms and surrogates too).
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

}  // namespace tolvex::nme
