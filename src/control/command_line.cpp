#include "control/command_line.h"

namespace tolvex::control {
namespace {

// Upper case as the PC's BASIC makes it: letters a to z only.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<FileNames> SplitCommandTail(std::string_view tail) {
  const std::string upper = UpperCase(tail);
  const std::string_view trimmed = TrimBlanks(upper);
  if (trimmed.empty()) return std::nullopt;
  const auto blank = trimmed.find(' ');
  if (blank == std::string_view::npos) return FileNames{std::string(trimmed), ""};
  return FileNames{std::string(trimmed.substr(0, blank)), std::string(TrimBlanks(trimmed.substr(blank)))};
}

std::string DisplayNameOf(std::string_view fileName) {
  const auto slash = fileName.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

}  // namespace tolvex::control
