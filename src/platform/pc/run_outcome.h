#pragma once
// How a program's run on the PC ended: its exit status, and what it has to say once the screen is gone.
#include <string>
#include <vector>

namespace tolvex::platform {

struct RunOutcome {
  int status = 0;
  // Lines for standard error, said after the terminal is restored and the final screen left on it.
  std::vector<std::string> notes;
};

}  // namespace tolvex::platform
