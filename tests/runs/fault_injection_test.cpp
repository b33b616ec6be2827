// The fault matrix (fault_matrix.cpp): each scenario's clean run against its table, and every fault of
// each host call in turn.
#include <numeric>
#include <vector>

#include "runs/fault_matrix.h"

namespace tolvex::testing::faults {
namespace {

std::vector<int> AllScenarios() {
  std::vector<int> scenarios(kScenarioCount);
  std::iota(scenarios.begin(), scenarios.end(), 0);
  return scenarios;
}

std::vector<std::pair<int, HostCall>> AllCalls() {
  std::vector<std::pair<int, HostCall>> calls;
  for (const int scenario : AllScenarios()) {
    const auto of = CallsOfScenario(scenario);
    calls.insert(calls.end(), of.begin(), of.end());
  }
  return calls;
}

INSTANTIATE_TEST_SUITE_P(Scenario, CleanRunTest, ::testing::ValuesIn(AllScenarios()),
                         [](const auto& p) { return ScenarioName(p.param); });
INSTANTIATE_TEST_SUITE_P(Scenario, FaultInjectionTest, ::testing::ValuesIn(AllCalls()),
                         [](const auto& p) { return CallName(p.param); });

}  // namespace
}  // namespace tolvex::testing::faults
