#pragma once
// A whole run on the virtual PC with its own directory of real files.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "support/virtual_run.h"

namespace tolvex::testing {

// Past the one-second pause that follows loading.
inline constexpr double kAfterLoading = 1.5;

class RunFixture : public ::testing::Test {
 protected:
  VirtualRun& Make(const VirtualRun::Options& options = {}) {
    run_ = std::make_unique<VirtualRun>(options);
    return *run_;
  }
  VirtualRun& Run() {
    if (!run_) Make();
    return *run_;
  }
  platform::VirtualFront& Keys() { return Run().Front(); }
  // Runs on a command tail and expects the run to end with status 0 and the script used up.
  void RunOn(const std::string& tail) {
    ASSERT_EQ(Run().Run(tail), 0);
    EXPECT_EQ(Keys().KeysLeft(), 0u) << "keys left over in the script";
  }
  // Scripts keys: the first once the files are loaded (past the one-second pause), the rest at once.
  void PressAfterLoading(std::initializer_list<platform::Keystroke> keys) {
    PressAfterLoading<std::initializer_list<platform::Keystroke>>(keys);
  }
  template <typename Keystrokes>
  void PressAfterLoading(const Keystrokes& keys) {
    double after = kAfterLoading;
    for (const auto& key : keys) {
      Keys().Press(key, after);
      after = 0;
    }
  }
  // Shutdown scrolls the screen up one line: what stood on row r is on row r - 1 afterwards.
  std::string FinalRow(int row) { return Run().Row(row - 1); }
  std::string FinalCells(int row, int first, int last) { return Run().Cells(row - 1, first, last); }

  TempDir dir_;
  std::unique_ptr<VirtualRun> run_;
};

}  // namespace tolvex::testing
