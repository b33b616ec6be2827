#pragma once
// A whole run of TOLVEX in-process on the virtual PC: scripted keys, a virtual clock, real files.
#include <memory>
#include <string>
#include <string_view>

#include "control/program.h"
#include "control/program_state.h"
#include "platform/host/host_files.h"
#include "platform/host/lock_wait.h"
#include "platform/pc/pc.h"
#include "platform/virtual/virtual_front.h"
#include "support/screen_text.h"

namespace tolvex::testing {

class VirtualRun {
 public:
  struct Options {
    int rows = 25;
    bool colour = true;
    platform::HostFileSystem* host = nullptr;  // the real file system when empty
    platform::MemoryLayout memory{};
    // How long the update waits for another program's lock, as TOLVEX_LOCK_WAIT sets it for tolvex.
    int lockWaitMilliseconds = platform::kDefaultLockWaitMilliseconds;
  };
  VirtualRun() : VirtualRun(Options{}) {}
  explicit VirtualRun(const Options& options);

  platform::VirtualFront& Front() { return front_; }
  platform::Pc& Pc() { return *pc_; }
  control::Program& Program() { return *program_; }
  // The run's state, which the program works on: what start-up established, the screen's, the channel
  // table's and the editor's.
  const control::ProgramState& State() const { return *state_; }
  const platform::TextScreen& Screen() const { return pc_->Screen(); }

  // Runs the program on a command tail; returns its exit status. The script must end the run.
  int Run(std::string_view commandTail);
  // Seconds of virtual time the run took.
  double Elapsed() const { return front_.Now(); }

  std::string Row(int row) const { return RowText(Screen(), row); }
  std::string Text() const { return ScreenText(Screen()); }
  // The entry of a channel as the record store holds it, while the run is alive (from a wait), leaving the
  // run's state as it was.
  std::string EntryOf(std::int16_t channel);
  // The code page 437 characters of columns first to last of a row.
  std::string Cells(int row, int first, int last) const;

 private:
  platform::VirtualFront front_;
  platform::PosixFileSystem host_;
  std::unique_ptr<platform::Pc> pc_;
  std::unique_ptr<control::ProgramState> state_;
  std::unique_ptr<control::Program> program_;
};

}  // namespace tolvex::testing
