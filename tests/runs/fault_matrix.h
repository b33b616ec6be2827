#pragma once
// The fault matrix of whole runs (fault_matrix.cpp): its tests, and the cases of each scenario for them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/run_fixture.h"

namespace tolvex::testing::faults {

// Single-file and comparison mode, each saving and aborting, and saving on a file system that reserves no
// room before a write.
inline constexpr int kScenarioCount = 6;

struct FaultCase {
  int scenario;
  HostCall kind;
  int nth;
  int error;  // 0: a short count
  bool persistent;
  std::string label;  // the test's name, made once: every run of a test binary names every case
  bool shortFirst = false;  // the write moves 5 bytes first, and the error meets the next write
};

void PrintTo(const FaultCase& fault, std::ostream* out);
std::string ScenarioName(int scenario);
// Every fault of every kind at every n that a clean run of the scenario reaches.
std::vector<FaultCase> FaultCases(int scenario);

class CleanRunTest : public RunFixture, public ::testing::WithParamInterface<int> {};
class FaultInjectionTest : public RunFixture, public ::testing::WithParamInterface<FaultCase> {};

}  // namespace tolvex::testing::faults
