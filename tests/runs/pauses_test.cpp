// Every pause of a run that a key cuts short: the usage screen's 5 seconds, the second after loading, the
// 15 seconds of the error report and the 2 seconds of the no-spaces message. The key ends the pause at
// once and is consumed there: it never reaches the editor or the next question.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "support/pc_keys.h"
#include "support/run_fixture.h"

namespace tolvex::testing {
namespace {

using platform::KeystrokeForCharacter;

struct PauseCase {
  const char* name;
  platform::MemoryLayout memory;
  // Writes the files, scripts the keys; gives the command tail.
  std::function<std::string(TempDir&, platform::VirtualFront&)> script;
  double elapsed;
  // What the run left, besides the time it took.
  std::function<void(const TempDir&, VirtualRun&)> check;
  friend void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }
};

class PauseTest : public RunFixture, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, AKeyEndsItAtOnceAndIsConsumed) {
  const PauseCase& c = GetParam();
  Make({.memory = c.memory});
  RunOn(c.script(dir_, Keys()));
  EXPECT_NEAR(Run().Elapsed(), c.elapsed, 0.15);
  if (c.check) c.check(dir_, Run());
}

const std::string kSample = ChannelFile(20, {"", "GENERAL", "SYSOPS", "NEWS"});
// A far heap too small for the table's index: the record store refuses it and the error report stands.
constexpr platform::MemoryLayout kTooSmall{.farHeapBytes = 40000};

INSTANTIATE_TEST_SUITE_P(
    Pauses, PauseTest,
    ::testing::Values(PauseCase{"UsageScreen",
                                {},
                                [](TempDir&, platform::VirtualFront& keys) {
                                  keys.Press(KeystrokeForCharacter('q'), 2.0);
                                  return std::string();
                                },
                                2.0,
                                nullptr},
                      PauseCase{"AfterLoading",
                                {},
                                [](TempDir& dir, platform::VirtualFront& keys) {
                                  keys.Press(keys::Delete, 0.3);  // during the pause: no command
                                  keys.Press(keys::F10, 1.0);
                                  return dir.Write("a.nme", kSample);
                                },
                                1.3,
                                [](const TempDir& dir, VirtualRun& run) {
                                  EXPECT_EQ(run.Cells(13, 20, 59), "No entries were changed ... normal exit.");
                                  EXPECT_EQ(dir.Read("a.nme"), kSample);
                                }},
                      PauseCase{"ErrorReport", kTooSmall,
                                [](TempDir& dir, platform::VirtualFront& keys) {
                                  keys.Press(KeystrokeForCharacter('z'), 3.0);
                                  return dir.Write("a.nme", kSample);
                                },
                                3.0, nullptr},
                      PauseCase{"NoSpacesMessage",
                                {},
                                [](TempDir& dir, platform::VirtualFront& keys) {
                                  keys.Press(keys::Insert, kAfterLoading);
                                  keys.Type("A B");
                                  keys.Press(keys::Enter);
                                  keys.Press(keys::Delete, 1.9);  // just before the message's two seconds are up
                                  keys.Press(keys::F10);
                                  return dir.Write("a.nme", kSample);
                                },
                                kAfterLoading + 1.9,
                                [](const TempDir& dir, VirtualRun& run) {
                                  const auto& flags = run.State().run.ChangeFlags;
                                  EXPECT_TRUE(
                                      std::all_of(flags.begin(), flags.end(), [](std::int16_t f) { return f == 0; }));
                                  EXPECT_EQ(run.Cells(13, 20, 59), "No entries were changed ... normal exit.");
                                  EXPECT_EQ(dir.Read("a.nme"), kSample);
                                }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvex::testing
