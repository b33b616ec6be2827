#pragma once
// Text of the host (a file name, in UTF-8) as characters of the PC's screen: one code page 437 character
// for each of its characters.
#include <string>
#include <string_view>

namespace tolvex::text {

// What stands for a character that code page 437 lacks.
inline constexpr char kCp437StandIn = '?';

// ASCII stays as it is; every other character that code page 437 has becomes its code (ü 129, ╝ 188, ☺ 1),
// one it lacks the stand-in. A byte that begins no character is not UTF-8 and stays as it is, the PC's
// character of that code, as DOS shows a name's bytes.
std::string Cp437FromUtf8(std::string_view text);

}  // namespace tolvex::text
