#pragma once
// A text that nme reads whole: a list of channels from a file, from standard input ("-") or from the file an
// editor wrote. The name is taken as the host has it (a list is the shell's file, not the board's), and the
// text is read as it comes, so that a pipe serves as well as a file.
#include <string>
#include <string_view>

#include "nme/io.h"

namespace tolvex::nme {

// Longer than any list of channels could be: 6,145 lines of a number, a tab and ten glyphs, many times over.
inline constexpr std::size_t kLongestList = 1024 * 1024;

// The text, or Failure in plain words; `shown` is the name for the messages.
std::string ReadTextFile(Io& io, std::string_view given, const std::string& shown);

}  // namespace tolvex::nme
