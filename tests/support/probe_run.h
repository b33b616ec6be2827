#pragma once
// A whole run on the virtual PC, like VirtualRun, whose front first hands every wait to a hook: a test can
// look at the live run (the channel table exists only until Shutdown) or change files between two keys.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "control/program.h"
#include "platform/front.h"
#include "platform/host_files.h"
#include "platform/pc.h"
#include "platform/virtual_front.h"
#include "support/virtual_run.h"

namespace tolvex::testing {

class ProbeFront final : public platform::Front {
 public:
  explicit ProbeFront(platform::VirtualFront& inner) : inner_(inner) {}

  // Called before every wait of the program: for a key (no `until`), or in a pause.
  std::function<void(std::optional<double> until)> beforeWait;

  void Present(const platform::TextScreen& screen) override { inner_.Present(screen); }
  void Poll(platform::Keyboard& keyboard) override { inner_.Poll(keyboard); }
  void Wait(platform::Keyboard& keyboard, std::optional<double> until) override {
    if (beforeWait) beforeWait(until);
    inner_.Wait(keyboard, until);
  }
  double Monotonic() override { return inner_.Monotonic(); }
  double TimeOfDayAtStart() override { return inner_.TimeOfDayAtStart(); }
  void Tone(int hertz, int ticks) override { inner_.Tone(hertz, ticks); }
  bool ColourDisplay() override { return inner_.ColourDisplay(); }
  int Rows() override { return inner_.Rows(); }

 private:
  platform::VirtualFront& inner_;
};

class ProbeRun {
 public:
  ProbeRun() : ProbeRun(VirtualRun::Options{}) {}
  explicit ProbeRun(const VirtualRun::Options& options)
      : keys_(options.rows, options.colour),
        probe_(keys_),
        pc_(std::make_unique<platform::Pc>(probe_, options.host ? *options.host : posix_, options.memory)),
        program_(std::make_unique<control::Program>(*pc_)) {}

  platform::VirtualFront& Keys() { return keys_; }
  ProbeFront& Probe() { return probe_; }
  control::Program& Program() { return *program_; }
  const platform::TextScreen& Screen() const { return pc_->Screen(); }
  int Run(std::string_view commandTail) { return program_->Run(commandTail); }

  std::string Row(int row) const { return platform::RowText(Screen(), row); }

  // The entry of a channel while the run is alive, leaving the table's working state as it was.
  std::string EntryOf(std::int16_t channel) {
    channels::ChannelTable& table = program_->Table();
    const std::int16_t element = table.CurrentElement;
    const std::string work = table.WorkEntry;
    const std::int16_t code = program_->ECode;
    table.CurrentElement = channel;
    table.GetEntry();
    std::string entry = table.WorkEntry;
    table.CurrentElement = element;
    table.WorkEntry = work;
    program_->ECode = code;
    return entry;
  }

 private:
  platform::VirtualFront keys_;
  ProbeFront probe_;
  platform::PosixFileSystem posix_;
  std::unique_ptr<platform::Pc> pc_;
  std::unique_ptr<control::Program> program_;
};

}  // namespace tolvex::testing
