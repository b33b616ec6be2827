#pragma once
// What nme says about itself: the usage (for --help and for a bare `nme`) and the version line.
#include <string_view>

namespace tolvex::nme {

// The end of a message about misuse: where the usage is told.
inline constexpr std::string_view kSeeHelp = " (see nme --help)";

std::string_view UsageText();
std::string_view VersionText();  // "nme " and the project's version, with a line end

}  // namespace tolvex::nme
