#pragma once
// Text from outside (names from channel files, file names, arguments) made fit for a terminal: nothing is
// printed that a terminal would take as a control.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::nme {

// The UTF-8 of every byte's code page 437 glyph, as the editor's screen shows it: the control codes as the
// symbols the PC draws for them (1 as ☺, 13 as ♪, 27 as ←), 127 as ⌂, 255 as a no-break space. Each in a
// slot of 4 bytes, so that a listing copies a slot whole and moves on by its length. Every name nme shows is
// these glyphs, and they are what `set`, `apply` and `edit` take back.
struct GlyphTable {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<unsigned char, 256> length{};

  std::string_view Of(unsigned char byte) const { return std::string_view(bytes[byte].data(), length[byte]); }
};
const GlyphTable& Glyphs();
// A name in code page 437 as those glyphs.
std::string ShownName(std::string_view cp437);
// A file name or an argument: UTF-8 as it is, control characters (C0, DEL, C1), the marks that reorder
// text and bytes that are no UTF-8 escaped (\e, \xNN), as the editor shows outside text.
std::string ShownHostText(std::string_view bytes);
// The name of a file nme reads, for the messages: "standard input" for "-", else the name as given.
std::string ShownFileName(std::string_view given);

// The characters of UTF-8 text; nothing when the bytes are not UTF-8 (overlong forms and surrogates too).
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

}  // namespace tolvex::nme
