// The fault matrix (fault_matrix.cpp) of one scenario, TOLVEX_FAULT_SCENARIO, set by the build with one
// binary for each: every run of a test binary names all of its cases first, and a part of them is named
// much sooner.
#include "runs/fault_matrix.h"

namespace tolvex::testing::faults {

static_assert(TOLVEX_FAULT_SCENARIOS == kScenarioCount, "the build makes one binary per scenario");
static_assert(TOLVEX_FAULT_SCENARIO >= 0 && TOLVEX_FAULT_SCENARIO < kScenarioCount);

INSTANTIATE_TEST_SUITE_P(Scenario, CleanRunTest, ::testing::Values(TOLVEX_FAULT_SCENARIO),
                         [](const auto& p) { return ScenarioName(p.param); });
INSTANTIATE_TEST_SUITE_P(Scenario, FaultInjectionTest, ::testing::ValuesIn(FaultCases(TOLVEX_FAULT_SCENARIO)),
                         [](const auto& p) { return p.param.label; });

}  // namespace tolvex::testing::faults
