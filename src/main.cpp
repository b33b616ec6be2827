// TOLVEX: a full-screen editor for Postlink CHANNELS.NME files, run on our PC in this terminal.
#include "control/program.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  return tolvex::platform::RunInTerminal(argc, argv, [](tolvex::platform::Pc& pc, const std::string& tail) {
    tolvex::control::ProgramState state(pc);
    tolvex::control::Program program(pc, state);
    const int status = program.Run(tail);
    return tolvex::platform::RunOutcome{status, program.Notes()};
  });
}
