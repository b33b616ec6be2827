#pragma once
// The fault matrix of whole runs (fault_matrix.cpp): its tests, and the cases of each scenario for them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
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
  std::string label;        // the case as a failure names it
  bool shortFirst = false;  // the write moves 5 bytes first, and the error meets the next write
};

void PrintTo(const FaultCase& fault, std::ostream* out);
std::string ScenarioName(int scenario);
// Every fault of every kind at every n that a clean run of the scenario reaches.
std::vector<FaultCase> FaultCases(int scenario);

class CleanRunTest : public RunFixture, public ::testing::WithParamInterface<int> {};
// The host calls of a scenario that faults are tried on, and a test's name for one.
std::vector<std::pair<int, HostCall>> CallsOfScenario(int scenario);
std::string CallName(const std::pair<int, HostCall>& call);

// Every fault of one host call in one scenario, each in a run of its own.
class FaultInjectionTest : public RunFixture, public ::testing::WithParamInterface<std::pair<int, HostCall>> {};

}  // namespace tolvex::testing::faults
