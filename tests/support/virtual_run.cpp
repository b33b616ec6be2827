#include "support/virtual_run.h"

namespace tolvex::testing {

VirtualRun::VirtualRun(int rows, bool colour)
    : front_(rows, colour),
      pc_(std::make_unique<platform::Pc>(front_, host_)),
      program_(std::make_unique<control::Program>(*pc_)) {}

int VirtualRun::Run(std::string_view commandTail) { return program_->Run(commandTail); }

}  // namespace tolvex::testing
