#include "support/virtual_run.h"

namespace tolvex::testing {

VirtualRun::VirtualRun(const Options& options)
    : front_(options.rows, options.colour),
      pc_(std::make_unique<platform::Pc>(front_, options.host ? *options.host : host_, options.memory)),
      program_(std::make_unique<control::Program>(*pc_)) {}

std::string VirtualRun::Cells(int row, int first, int last) const { return testing::Cells(Screen(), row, first, last); }

std::string VirtualRun::EntryOf(std::int16_t channel) { return program_->Table().StoredEntry(channel); }

int VirtualRun::Run(std::string_view commandTail) { return program_->Run(commandTail); }

}  // namespace tolvex::testing
