#pragma once
// The usage screen: how TOLVEX is called, shown inside the frame when the command line names no file or
// a file that is not there.
#include "screen/console.h"

namespace tolvex::control {

// The usage text in the bright colours; the caller lets it stand and ends the run.
void ShowUsageText(screen::Console& console);

inline constexpr std::int16_t kUsageSeconds = 5;

}  // namespace tolvex::control
