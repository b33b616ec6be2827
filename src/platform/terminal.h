#pragma once
// Running on a real terminal: the ncurses front behind the Pc, with the checks that must pass before the
// program may start, and the terminal restored on every way out.
#include <functional>
#include <string>

#include "platform/pc.h"

namespace tolvex::platform {

// Checks the terminal (standard input and output a terminal of at least 80 x 25), sets up the terminal
// front and the Pc, runs `program` with the Pc and the command tail (the arguments joined with single
// blanks), restores the terminal and leaves the final screen on it. When the program cannot start at
// all it says why on stderr and returns non-zero without touching any file.
int RunInTerminal(int argc, char** argv, const std::function<int(Pc&, const std::string&)>& program);

}  // namespace tolvex::platform
