/*
 * Cuts the command tail into at most two file names and reduces a name to its last path part.
 */
#include "control/command_line.h"

#include "text/pc_text.h"

namespace tolvex::control {

using text::TrimBlanks;
using text::UpperCase;

std::optional<FileNames> SplitTypedTail(std::string_view tail) {
  const std::string_view trimmed = TrimBlanks(tail);
  if (trimmed.empty()) return std::nullopt;
  const auto blank = trimmed.find(' ');
  if (blank == std::string_view::npos) return FileNames{std::string(trimmed), ""};
  // "a.dat  b c" gives "a.dat" and "b c": later blanks stay in the second name.
  return FileNames{std::string(trimmed.substr(0, blank)), std::string(TrimBlanks(trimmed.substr(blank)))};
}

std::optional<FileNames> SplitCommandTail(std::string_view tail) {
  auto names = SplitTypedTail(tail);
  // An empty tail stays nullopt, so the names are touched only when there are some.
  if (names) *names = FileNames{UpperCase(names->FileName1), UpperCase(names->FileName2)};
  return names;
}

std::string DisplayNameOf(std::string_view fileName) {
  const auto slash = fileName.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

}  // namespace tolvex::control
