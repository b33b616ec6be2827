#pragma once
// Text from outside the program (the terminal type, file names, what the host says about them, nme's
// arguments) made safe to show on a terminal: every control byte and every byte that is not text appears as an escape
// (\e, \x07, \x9b ...), so that it can neither move the cursor, change colours nor set the window title.
#include <string>
#include <string_view>

namespace tolvex::text {

// With `utf8`, valid UTF-8 characters stay as they are except the C1 controls and the marks that reorder
// text (U+202A-U+202E, U+2066-U+2069); without it, every byte above 126 is escaped too.
std::string Escaped(std::string_view text, bool utf8);

}  // namespace tolvex::text
