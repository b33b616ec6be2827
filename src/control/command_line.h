#pragma once
// The command tail: trimmed of blanks, split at the first blank into the two file names, upper-cased.
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::control {

struct FileNames {
  std::string FileName1;
  std::string FileName2;  // empty with one name; may itself hold blanks
};

// Nothing when the tail holds nothing but blanks. Only the blank separates; a tab is an ordinary character.
std::optional<FileNames> SplitCommandTail(std::string_view tail);
// The same names as they were typed, before upper-casing (which leaves the blanks where they are).
std::optional<FileNames> SplitTypedTail(std::string_view tail);

// The name without its directory part: everything up to the last directory separator dropped. On our
// PC the slash separates directories as the backslash does; a drive prefix alone stays.
std::string DisplayNameOf(std::string_view fileName);

}  // namespace tolvex::control
