#pragma once
// Running on a real terminal: the terminal front behind the Pc, with the checks that must pass before the
// program may start, and the terminal restored on every way out.
#include <functional>
#include <string>

#include "platform/pc/pc.h"
#include "platform/pc/run_outcome.h"

namespace tolvex::platform {

// Checks the terminal (standard input and output a terminal of at least 79 x 24, of a type the terminal
// database knows and that can place its cursor), sets up the terminal front and the Pc, runs `program` with
// the Pc and the command tail (the arguments joined with single blanks), restores the terminal, leaves the
// final screen on it as far as the terminal shows it and says the run's notes on stderr, outside text
// escaped. The update's lock wait is TOLVEX_LOCK_WAIT's when set. Returns the program's status; 2 when it
// cannot start at all (said on stderr, no file touched: the terminal, or a TOLVEX_LOCK_WAIT it cannot read);
// 1 after a failure (said on stderr). A signal that ended the run, or arrived while it wrote, ends the
// process once the terminal is back and all is said, for the parent to see (EndBySignal).
int RunInTerminal(int argc, char** argv, const std::function<RunOutcome(Pc&, const std::string&)>& program);

}  // namespace tolvex::platform
