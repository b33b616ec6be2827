#pragma once
// The PC's own rules for text, shared by every floor: upper case as DOS and BASIC make it (the letters a to
// z only, nothing else changes), and the blank (character 32) as the only blank.
#include <string>
#include <string_view>

namespace tolvex::text {

constexpr char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase(c);
  return upper;
}

// Without its leading and trailing blanks; a tab is no blank.
constexpr std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace tolvex::text
