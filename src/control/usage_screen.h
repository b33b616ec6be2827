#pragma once
// The usage screen: how TOLVEX is called, shown inside the frame when the command line names no file or
// a file that is not there.
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace tolvex::control {

// The usage text in the bright colours; the caller lets it stand and ends the run.
void ShowUsageText(screen::Console& console);

inline constexpr std::int16_t kUsageSeconds = 5;

// What the run says once the usage screen is gone when a named file was not found: the name as it was
// typed, and why, from the code the directory search gave; a name that begins with a dot is told that
// such files count as hidden and are never opened.
std::string NotFoundNote(std::string_view typedName, std::int16_t code);

}  // namespace tolvex::control
