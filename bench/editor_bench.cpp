// Editor commands in a whole run on the PC, two full files in comparison mode. The front hands the
// editor one command each time it waits for a key; the benchmark's clock runs between two such waits.
// Before the timing, each command is also carried out a few times on a screen filled with a value that
// no drawing stores (character 255 in attribute 255), so the cells it stores show afterwards.
#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "control/program.h"
#include "support/pc_keys.h"

namespace tolvex::bench {
namespace {

using platform::Keystroke;
namespace keys = testing::keys;
using Command = std::vector<Keystroke>;

constexpr int kCountedCommands = 20;
constexpr std::uint8_t kPoison = 0xFF;

class CommandFront final : public platform::Front {
 public:
  // `prelude` is typed untimed; then `cycle` repeats, one command per benchmark iteration.
  CommandFront(benchmark::State& state, std::vector<Command> prelude, std::vector<Command> cycle)
      : state_(state), prelude_(std::move(prelude)), cycle_(std::move(cycle)) {}

  void Attach(platform::Pc& pc) { pc_ = &pc; }
  double CellsPerCommand() const { return cells_ / kCountedCommands; }
  double RowsPerCommand() const { return rows_ / kCountedCommands; }

  void Present(const platform::TextScreen&) override {}
  void Poll(platform::Keyboard&) override {}
  void Wait(platform::Keyboard& keyboard, std::optional<double> until) override {
    if (until) {  // a pause: the virtual clock jumps to its end
      now_ = std::max(now_, *until);
      return;
    }
    keyboard.Push(NextKey());
  }
  double Monotonic() override { return now_; }
  double TimeOfDayAtStart() override { return 12 * 3600.0; }
  void Tone(int, int) override {}
  bool ColourDisplay() override { return true; }
  int Rows() override { return 25; }

 private:
  Keystroke NextKey() {
    if (pending_ < current_.size()) return current_[pending_++];
    // The editor waits again: the last command is complete.
    if (preludeDone_ < prelude_.size()) return Start(prelude_[preludeDone_++]);
    if (counted_ < counting_) {
      Count();
      ++counted_;
    }
    if (counting_ < kCountedCommands) {
      Poison();
      ++counting_;
      return Start(cycle_[next_++ % cycle_.size()]);
    }
    if (!state_.KeepRunning()) return keys::Escape;
    return Start(cycle_[next_++ % cycle_.size()]);
  }
  Keystroke Start(const Command& command) {
    current_ = command;
    pending_ = 1;
    return current_[0];
  }
  void Poison() {
    platform::TextScreen& screen = pc_->Screen();
    for (std::size_t offset = 0; offset < 25 * 160; offset += 2) screen.StoreCell(offset, kPoison, kPoison);
  }
  void Count() {
    const auto memory = pc_->Screen().Memory();
    for (std::size_t row = 0; row < 25; ++row) {
      int stored = 0;
      for (std::size_t cell = 0; cell < 80; ++cell) {
        const std::size_t offset = row * 160 + cell * 2;
        if (memory[offset] != kPoison || memory[offset + 1] != kPoison) ++stored;
      }
      cells_ += stored;
      if (stored > 0) ++rows_;
    }
  }

  benchmark::State& state_;
  platform::Pc* pc_ = nullptr;
  std::vector<Command> prelude_, cycle_;
  std::size_t preludeDone_ = 0, next_ = 0;
  Command current_;
  std::size_t pending_ = 0;
  int counting_ = 0, counted_ = 0;  // commands begun and counted on a poisoned screen
  double cells_ = 0, rows_ = 0;
  double now_ = 0;
};

void EditorCommand(benchmark::State& state, const std::string& tail, const std::vector<Command>& prelude,
                   const std::vector<Command>& cycle) {
  CommandFront front(state, prelude, cycle);
  platform::PosixFileSystem host;
  platform::Pc pc(front, host);
  front.Attach(pc);
  control::ProgramState programState(pc);
  control::Program program(pc, programState);
  program.Run(tail);
  state.counters["cells"] = front.CellsPerCommand();
  state.counters["rows"] = front.RowsPerCommand();
}

Command Typed(std::string_view text) {
  Command command;
  for (const char c : text) command.push_back(platform::KeystrokeForCharacter(static_cast<std::uint8_t>(c)));
  return command;
}

}  // namespace

void RegisterEditorBenchmarks(const std::string& one, const std::string& two) {
  const std::string tail = one + " " + two;
  const Command down{keys::Down}, up{keys::Up};
  const std::vector<Command> toFifteen(14, down);
  Command edit{keys::Insert};
  for (const Keystroke key : Typed("NEWS")) edit.push_back(key);
  edit.push_back(keys::Enter);

  struct Case {
    const char* name;
    std::vector<Command> prelude, cycle;
  };
  const std::vector<Case> cases = {
      {"editor/down_up_within_page", {}, {down, up}},                 // 1 -> 2 -> 1
      {"editor/down_up_across_page", toFifteen, {down, up}},          // 15 -> 16 -> 15
      {"editor/pgdn_pgup", {}, {{keys::PageDown}, {keys::PageUp}}},   // 1 -> 16 -> 1
      {"editor/end_home", {}, {{keys::End}, {keys::Home}}},           // 1 -> 6144 -> 1
      {"editor/tab", {}, {{keys::Tab}}},                              // column 1 <-> 2
      {"editor/copy_left_right", {}, {{keys::Left}, {keys::Right}}},  // names across
      {"editor/edit_ins_name_enter", {}, {edit}},                     // Ins, NEWS, ENTER
  };
  for (const Case& c : cases)
    benchmark::RegisterBenchmark(c.name, EditorCommand, tail, c.prelude, c.cycle)->Unit(benchmark::kMicrosecond);
}

}  // namespace tolvex::bench
