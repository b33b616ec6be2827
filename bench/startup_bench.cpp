// The program's own part of a start-up, in-process on the PC: from the command line to the editor waiting
// for its first key, with a key typed ahead that ends the pause after loading (as the whole-binary runs
// have it). A fresh PC each time, so DOS memory is new memory as in a new process; the terminal, the
// loader and the C library's start are not in it (the whole-binary figures have them). The names are
// given as there, relative to the directory that holds the files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "bench_support.h"
#include "control/program.h"
#include "support/pc_keys.h"

namespace tolvex::bench {
namespace {

// Hands over one key at the first look (typed ahead), stops the clock at the first wait for a key and ends
// the run there with ESC; pauses pass at once.
class StartFront final : public platform::Front {
 public:
  explicit StartFront(Clock::time_point started) : started_(started) {}
  double Seconds() const { return seconds_; }

  void Present(const platform::TextScreen&) override {}
  void Poll(platform::Keyboard& keyboard) override {
    if (typedAhead_) return;
    typedAhead_ = true;
    keyboard.Push(platform::KeystrokeForCharacter(' '));
  }
  void Wait(platform::Keyboard& keyboard, std::optional<double> until) override {
    if (until) {
      now_ = std::max(now_, *until);
      return;
    }
    if (seconds_ == 0) seconds_ = SecondsSince(started_);
    keyboard.Push(testing::keys::Escape);
  }
  double Monotonic() override { return now_; }
  double TimeOfDayAtStart() override { return 12 * 3600.0; }
  void Tone(int, int) override {}
  bool ColourDisplay() override { return true; }
  int Rows() override { return 25; }

 private:
  Clock::time_point started_;
  bool typedAhead_ = false;
  double seconds_ = 0;
  double now_ = 0;
};

void StartToEditor(benchmark::State& state, const std::string& directory) {
  CountingFileSystem host;
  host.currentDirectory = directory;
  for (auto _ : state) {
    StartFront front(Clock::now());
    auto pc = std::make_unique<platform::Pc>(front, host);
    control::ProgramState programState(*pc);
    control::Program program(*pc, programState);
    program.Run("channels.nme otherbbs.nme");
    if (front.Seconds() == 0) state.SkipWithError("the editor never waited for a key");
    state.SetIterationTime(front.Seconds());
  }
}

}  // namespace

void RegisterStartupBenchmarks(const std::string& one, const std::string& two) {
  const std::string directory = std::filesystem::path(one).parent_path().string();
  if (std::filesystem::path(two).parent_path() != directory || std::filesystem::path(one).filename() != "channels.nme")
    throw std::runtime_error("the channel files are not where the start-up benchmark looks");
  benchmark::RegisterBenchmark("startup/program_to_editor", StartToEditor, directory)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace tolvex::bench
