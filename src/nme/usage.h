#pragma once
// What nme says about itself: the usage (for --help and for a bare `nme`) and the version line.
#include <string_view>

namespace tolvex::nme {

std::string_view UsageText();
std::string_view VersionText();  // "nme " and the project's version, with a line end

}  // namespace tolvex::nme
