// Keys as they arrive over time: what waits for more settles only once the escape delay has passed after
// its last byte, so that a key sent in pieces over a slow link is still that key, and a lone ESC is the
// ESC key once the delay has passed in silence. Times are the front's monotonic seconds, given by hand.
#include "platform/terminal/key_arrival.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "support/key_printers.h"

namespace tolvex::platform {
namespace {

constexpr double kDelay = 0.025;
const PcKey kUp{{0, 72}, 0};
const PcKey kCtrlLeft{{0, 115}, 0x04};
const PcKey kEscape{{27, 1}, 0};
const PcKey kLetterA{{'a', 30}, 0};

struct Piece {
  double at;  // when it is read
  std::string_view bytes;
};

struct ArrivalCase {
  const char* label;
  std::vector<Piece> pieces;
  double until;  // the clock goes on to here, ticking every millisecond
  std::vector<PcKey> expected;
};

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.label; }

std::vector<PcKey> Arrive(const ArrivalCase& c) {
  KeyArrival arrival({}, kDelay);
  std::vector<PcKey> keys;
  std::size_t next = 0;
  // The front looks at the clock after every read and whenever its wait for the deadline ends.
  for (int millisecond = 0; millisecond <= static_cast<int>(c.until * 1000); ++millisecond) {
    const double now = millisecond / 1000.0;
    while (next < c.pieces.size() && c.pieces[next].at <= now + 1e-9) {
      const std::string_view bytes = c.pieces[next].bytes;
      arrival.Read({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, now, keys);
      arrival.Tick(now, keys);
      ++next;
    }
    arrival.Tick(now, keys);
  }
  return keys;
}

class KeyArrivalTable : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(KeyArrivalTable, SettlesOnlyAfterTheDelayFromTheLastByte) {
  const ArrivalCase& c = GetParam();
  EXPECT_EQ(Arrive(c), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, KeyArrivalTable,
    ::testing::Values(
        ArrivalCase{"arrow_in_two_reads_within_the_delay", {{0.0, "\033"}, {0.020, "[A"}}, 0.2, {kUp}},
        ArrivalCase{"arrow_split_after_the_bracket", {{0.0, "\033["}, {0.024, "A"}}, 0.2, {kUp}},
        // Each piece within the delay of the one before, the whole far longer than it.
        ArrivalCase{"key_in_many_slow_pieces",
                    {{0.0, "\033"}, {0.020, "["}, {0.040, "1"}, {0.060, ";"}, {0.080, "5"}, {0.100, "D"}},
                    0.3,
                    {kCtrlLeft}},
        ArrivalCase{"lone_escape_after_the_delay", {{0.0, "\033"}}, 0.2, {kEscape}},
        ArrivalCase{"escape_then_a_key_after_the_delay", {{0.0, "\033"}, {0.030, "a"}}, 0.2, {kEscape, kLetterA}},
        ArrivalCase{"begun_sequence_dropped_after_the_delay", {{0.0, "\033[1;"}, {0.050, "a"}}, 0.2, {kLetterA}},
        // A terminal's report is passed over whole, even when it comes in pieces further apart than the delay.
        ArrivalCase{"report_split_across_the_delay",
                    {{0.0, "\033]11;rgb:0000/"}, {0.100, "0000/0000\033\\"}, {0.150, "a"}},
                    0.3,
                    {kLetterA}},
        // Alt+Shift+X with keys bunched behind it looks like the start of a string: given up in time, so
        // that what is typed afterwards are keys again, an ESC the string ended on included.
        ArrivalCase{
            "string_that_never_ends_is_given_up", {{0.0, "\033Xab\r"}, {0.2, "c"}, {0.7, "a"}}, 1.0, {kLetterA}},
        ArrivalCase{"typing_on_does_not_stretch_a_string",
                    {{0.0, "\033Xa"}, {0.2, "b"}, {0.4, "c"}, {0.6, "a"}},
                    1.0,
                    {kLetterA}},
        ArrivalCase{"escape_ending_a_string_given_up_is_the_escape_key", {{0.0, "\033Xa\033"}}, 1.0, {kEscape}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(KeyArrival, HasADeadlineOnlyWhileBytesWaitAndCountsItFromTheLastOne) {
  KeyArrival arrival({}, kDelay);
  std::vector<PcKey> keys;
  const auto read = [&](std::string_view bytes, double now) {
    arrival.Read({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, now, keys);
  };
  read("a", 1.0);
  EXPECT_EQ(arrival.Deadline(), std::nullopt);
  read("\033", 2.0);
  EXPECT_EQ(arrival.Deadline(), 2.0 + kDelay);
  read("[", 2.02);
  EXPECT_EQ(arrival.Deadline(), 2.02 + kDelay) << "the delay counts from the last byte read, not from the ESC";
  arrival.Tick(2.02 + kDelay - 0.001, keys);
  EXPECT_EQ(keys, std::vector<PcKey>{kLetterA}) << "ESC [ settled within the delay after its last byte";
  read("A", 2.04);
  EXPECT_EQ(arrival.Deadline(), std::nullopt);
  EXPECT_EQ(keys, (std::vector<PcKey>{kLetterA, kUp}));
  // A terminal report begun may go on past the escape delay: its time counts from its start.
  read("\033]11;rgb:0", 3.0);
  EXPECT_EQ(arrival.Deadline(), 3.0 + KeyArrival::kControlStringSeconds);
  read("000/0", 3.1);
  EXPECT_EQ(arrival.Deadline(), 3.0 + KeyArrival::kControlStringSeconds);
  read("000\a", 3.2);
  EXPECT_EQ(arrival.Deadline(), std::nullopt);
}

}  // namespace
}  // namespace tolvex::platform
