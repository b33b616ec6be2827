// Which part of the PC's screen a terminal of each size shows, and what a too small one is told.
#include "platform/terminal/terminal_view.h"

#include <gtest/gtest.h>

#include "platform/pc/text_screen.h"

namespace tolvex::platform {

// Rows come first here, as in View's own initializers. It stands in View's namespace, outside the
// unnamed one, so that GoogleTest finds it by argument-dependent lookup.
void PrintTo(const View& view, std::ostream* out) { *out << view.rows << " rows of " << view.columns << " columns"; }

namespace {

// The two sizes are in opposite order: terminal is {columns, rows}, expected is {rows, columns},
// so {80, 24} goes with View{24, 80}.
struct ViewCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  TerminalSize terminal;
  // Kept apart from the terminal's height, since a 50-row screen can be on a terminal shrunk to
  // 30.
  int screenRows;
  std::optional<View> expected;
};
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.label; }

class ViewTable : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTable, ShowsWhatFits) {
  const ViewCase& c = GetParam();
  EXPECT_EQ(ViewOf(c.terminal, c.screenRows), c.expected);
  // Both functions must draw the same limit: a reason is given exactly when there is no view.
  EXPECT_EQ(TooSmall(c.terminal).has_value(), !c.expected.has_value());
}

// Each dimension is the smaller of terminal and screen, so 132 x 43 shows 25 rows of 80. One row
// and one column may be missing, even together; at 78 columns or 23 rows there is no view.
INSTANTIATE_TEST_SUITE_P(Sizes, ViewTable,
                         ::testing::Values(ViewCase{"pc_size", {80, 25}, 25, View{25, 80}},
                                           ViewCase{"one_row_short", {80, 24}, 25, View{24, 80}},
                                           ViewCase{"one_column_short", {79, 25}, 25, View{25, 79}},
                                           ViewCase{"both_short", {79, 24}, 25, View{24, 79}},
                                           ViewCase{"wider_and_taller", {132, 43}, 25, View{25, 80}},
                                           ViewCase{"tall_screen_on_its_terminal", {80, 50}, 50, View{50, 80}},
                                           ViewCase{"tall_screen_after_a_shrink", {80, 30}, 50, View{30, 80}},
                                           ViewCase{"two_columns_short", {78, 25}, 25, std::nullopt},
                                           ViewCase{"two_rows_short", {80, 23}, 25, std::nullopt},
                                           ViewCase{"small_window", {60, 20}, 25, std::nullopt},
                                           ViewCase{"no_size_at_all", {0, 0}, 25, std::nullopt}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(ScreenRowsFor, TheTerminalsFullHeightAtLeast25) {
  // The screen keeps 25 rows here, and ViewOf then shows 24 of them.
  EXPECT_EQ(ScreenRowsFor({80, 24}), 25);
  EXPECT_EQ(ScreenRowsFor({80, 25}), 25);
  EXPECT_EQ(ScreenRowsFor({80, 43}), 43);
  EXPECT_EQ(ScreenRowsFor({80, 500}), kMaxRows);
}

TEST(TooSmall, SaysHowBigAndHowToGetThere) {
  const std::string why = TooSmall({60, 20}).value();
  EXPECT_NE(why.find("at least 79 x 24"), std::string::npos) << why;
  EXPECT_NE(why.find("it is 60 x 20"), std::string::npos) << why;
  // The advice is the full size, not the 79 x 24 minimum, and resize takes rows first.
  EXPECT_NE(why.find("resize -s 25 80"), std::string::npos) << why;
  const std::string notice = EnlargeNotice({60, 20});
  EXPECT_NE(notice.find("79 x 24"), std::string::npos) << notice;
  EXPECT_NE(notice.find("60 x 20"), std::string::npos) << notice;
}

}  // namespace
}  // namespace tolvex::platform
