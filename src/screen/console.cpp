#include "screen/console.h"

#include <cmath>
#include <cstddef>

namespace tolvex::screen {
namespace {

constexpr char kTopLeft = static_cast<char>(201), kTopRight = static_cast<char>(187),
               kBottomLeft = static_cast<char>(200), kBottomRight = static_cast<char>(188),
               kHorizontal = static_cast<char>(205), kVertical = static_cast<char>(186),
               kTeeLeft = static_cast<char>(204), kTeeRight = static_cast<char>(185);
constexpr std::size_t kLongestMessage = 76;

// A colour adapter's bits: the equipment list names a colour mode, and a VGA on a colour monitor answers.
constexpr std::uint16_t kColourAdapters = 0x80 | 0x10;

std::string FrameLine(char left, char right) {
  std::string line(kInsideColumns + 2, kHorizontal);
  line.front() = left;
  line.back() = right;
  return line;
}

// The tenths value before it is taken modulo 1000: the time of day at a tick count, times ten, rounded,
// computed as the PC's clock reports the time of day.
std::int64_t RawTenths(std::int64_t tick) {
  const double timeOfDay = static_cast<double>(tick) / platform::Pc::kTicksPerSecond;
  return std::llround(timeOfDay * 10.0);
}

// The first tick of the day at or after `from` whose raw tenths value reaches `value`.
std::int64_t FirstTickReaching(std::int64_t value, std::int64_t from) {
  // RawTenths(t) >= v holds from about (v - 0.5) / 10 seconds on; settle the rounding on the exact function.
  auto tick =
      static_cast<std::int64_t>(std::ceil((static_cast<double>(value) - 0.5) / 10.0 * platform::Pc::kTicksPerSecond));
  if (tick < from) tick = from;
  while (tick > from && RawTenths(tick - 1) >= value) --tick;
  while (RawTenths(tick) < value) ++tick;
  return tick;
}

// Ticks from `start` until the tenths value has changed `changes` times. Within a day the raw value grows
// by at most one a tick, so each step of it is one change; the clock's reset at midnight is one more
// change when it alters the value.
std::int64_t TicksUntilChanges(std::int64_t start, std::int64_t changes) {
  constexpr auto kDay = static_cast<std::int64_t>(platform::Pc::kTicksPerDay);
  std::int64_t tick = start;
  std::int64_t waited = 0;
  while (changes > 0) {
    const std::int64_t lastValue = RawTenths(kDay - 1);
    const std::int64_t available = lastValue - RawTenths(tick);
    if (changes <= available) return waited + FirstTickReaching(RawTenths(tick) + changes, tick) - tick;
    changes -= available;
    waited += kDay - tick;  // to the midnight reset
    tick = 0;
    if (lastValue % 1000 != RawTenths(0) % 1000) --changes;
  }
  return waited;
}

}  // namespace

std::uint16_t MakeAttribute(std::int16_t foreground, std::int16_t background) {
  auto fore = static_cast<std::uint16_t>(foreground);
  auto back = static_cast<std::uint16_t>(background);
  if (fore > 15) {
    fore = static_cast<std::uint16_t>(fore - 16);
    back = static_cast<std::uint16_t>(back + 8);
  }
  return static_cast<std::uint16_t>(back * 16 + fore);
}

void MapColours(std::uint16_t adapterSet, std::int16_t& foreground, std::int16_t& background) {
  if (adapterSet == 0) {
    if (foreground < 8) foreground = 7;
    else if (foreground <= 15) foreground = 15;
    else foreground = 31;
    if (background < 7) {
      background = 0;
    } else {
      background = 7;
      foreground = 0;
    }
    return;
  }
  if (foreground == 31) foreground = 30;
  if (foreground == 15) foreground = 14;
  if (foreground == 7) foreground = 11;
  if (background == 0) background = 1;
}

Console::Console(platform::Pc& pc, ScreenState& state) : pc_(pc), state_(state) {}

VideoInfo Console::QueryVideo() {
  // Our PC has no adapters to probe: the display tells its kind and height.
  VideoInfo info;
  const bool colour = pc_.ColourDisplay();
  info.mode = colour ? 3 : 7;
  info.columns = platform::kColumns;
  info.rows = static_cast<std::int16_t>(pc_.DisplayRows());
  info.memoryKb = 256;
  info.adapterSet = colour ? kColourAdapters : 0;
  state_.AdapterSet = info.adapterSet;
  return info;
}

void Console::SetColours(ColourPair pair) {
  state_.WorkForeground = pair.foreground;
  state_.WorkBackground = pair.background;
  QueryVideo();
  MapColours(state_.AdapterSet, state_.WorkForeground, state_.WorkBackground);
  pc_.Screen().SetColours(state_.WorkForeground, state_.WorkBackground);
}

void Console::SetColoursDirect(ColourPair pair) { pc_.Screen().SetColours(pair.foreground, pair.background); }

void Console::DrawFrame(const std::array<std::string, 3>& titleLines) {
  SetColours(colours::Normal);
  state_.ScreenRows = QueryVideo().rows;
  SetWindow(1, state_.ScreenRows);
  ClearScreen();

  Locate(1, 1);
  Print(FrameLine(kTopLeft, kTopRight));
  Locate(state_.ScreenRows, 1);
  Print(FrameLine(kBottomLeft, kBottomRight));
  for (int row = 2; row <= state_.ScreenRows - 1; ++row) {
    Locate(row, 1);
    Print(std::string_view(&kVertical, 1));
    Locate(row, 79);
    Print(std::string_view(&kVertical, 1));
  }

  int separatorRow = 0;
  for (int k = 1; k <= 3; ++k) {
    const std::string& title = titleLines[static_cast<std::size_t>(k - 1)];
    if (title.empty()) continue;
    Locate(k + 1, 1);
    ShowCentred(title);
    separatorRow = k + 2;
  }
  if (separatorRow != 0) {
    Locate(separatorRow, 1);
    Print(FrameLine(kTeeLeft, kTeeRight));
  }
}

void Console::ShowCentred(std::string_view text) {
  state_.MessageText = text.substr(0, kLongestMessage);
  const int start = 40 - static_cast<int>(state_.MessageText.size() / 2);
  Locate(CursorRow(), start);
  Print(state_.MessageText);
}

void Console::ClearRows(std::int16_t first, std::int16_t last) {
  const std::string blanks(kInsideColumns, ' ');
  for (int row = first; row <= last; ++row) {
    Locate(row, 2);
    Print(blanks);
  }
}

void Console::PauseSeconds(std::int16_t seconds) {
  const std::int64_t changes = std::int64_t{seconds} * 10;
  if (changes < 1) return;
  // The wait that the tenths counting would take, as one sleep that a key cuts short.
  const std::int64_t ticks = TicksUntilChanges(pc_.Ticks(), changes);
  pc_.WaitTicks(static_cast<std::uint32_t>(ticks));
  if (pc_.KeyWaiting()) pc_.ReadKey();
}

void Console::Locate(int row, int column) { pc_.Screen().SetCursor(row, column); }

int Console::CursorRow() const { return pc_.Screen().CursorRow(); }

void Console::Print(std::string_view text, bool lineEnd) { pc_.Screen().Print(text, lineEnd); }

void Console::ClearScreen() { pc_.Screen().Clear(); }

void Console::SetWindow(int firstRow, int lastRow) { pc_.Screen().SetWindow(firstRow, lastRow); }

}  // namespace tolvex::screen
