// The change flags: OR-ing in, and finding the next set flag as a walk over every flag finds it.
#include "run/change_flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tolvex::testing {
namespace {

using run::ChangeFlagTable;

// From every channel (and past the end), the first set flag by looking at each, walked from the end.
void ExpectSameAsWalk(const ChangeFlagTable& table) {
  const std::vector<std::int16_t> flags(table.begin(), table.end());
  std::size_t next = flags.size();
  EXPECT_EQ(table.NextSet(flags.size() + 1), flags.size());
  for (std::size_t channel = flags.size() + 1; channel-- > 0;) {
    if (channel < flags.size() && flags[channel] != 0) next = channel;
    ASSERT_EQ(table.NextSet(channel), next) << "from channel " << channel;
  }
}

TEST(ChangeFlagTableTest, BitsAreOredIn) {
  ChangeFlagTable table;
  table.assign(6145, 0);
  table.Mark(12, 1);
  table.Mark(12, 2);
  table.Mark(13, 2);
  table.Mark(14, 0);  // nothing to set
  EXPECT_EQ(table[12], 3);
  EXPECT_EQ(table[13], 2);
  EXPECT_EQ(table[14], 0);
  EXPECT_EQ(table.NextSet(14), 6145u);
  EXPECT_EQ(table.NextSet(0), 12u);
}

// Sizes on both sides of the runs of 64 and of the 4,096 channels one word of runs covers, flags at the
// edges of runs and at random, and a table assigned all set.
TEST(ChangeFlagTableTest, NextSetFindsWhatAWalkFinds) {
  std::mt19937 random(3);
  for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 6145u}) {
    SCOPED_TRACE(size);
    ChangeFlagTable table;
    table.assign(size, 0);
    ExpectSameAsWalk(table);
    for (const std::size_t edge : {0u, 63u, 64u, 127u, 4095u, 4096u, 6144u})
      if (edge < size) table.Mark(edge, 1);
    ExpectSameAsWalk(table);
    for (int i = 0; i < 40 && size > 0; ++i) table.Mark(random() % size, static_cast<std::int16_t>(1 + random() % 3));
    ExpectSameAsWalk(table);
    table.assign(size, 2);
    ExpectSameAsWalk(table);
  }
}

}  // namespace
}  // namespace tolvex::testing
