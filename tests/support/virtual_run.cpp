#include "support/virtual_run.h"

namespace tolvex::testing {

VirtualRun::VirtualRun(const Options& options)
    : front_(options.rows, options.colour),
      pc_(std::make_unique<platform::Pc>(front_, options.host ? *options.host : host_, options.memory)),
      state_(std::make_unique<control::ProgramState>(*pc_)),
      program_(std::make_unique<control::Program>(*pc_, *state_)) {
  pc_->Files().SetLockWait(options.lockWaitMilliseconds);
}

std::string VirtualRun::Cells(int row, int first, int last) const { return testing::Cells(Screen(), row, first, last); }

std::string VirtualRun::EntryOf(std::int16_t channel) {
  // A get into blanks as long as the longest entry, as the table makes it, with codes of its own.
  std::string entry(static_cast<std::size_t>(state_->table.LongestEntry), ' ');
  std::int16_t length = 0, code = 0;
  state_->store.StoreGet(length, state_->table.TableStore, channel, entry, code);
  return entry;
}

int VirtualRun::Run(std::string_view commandTail) { return program_->Run(commandTail); }

}  // namespace tolvex::testing
