#pragma once
// Which part of the PC's screen a terminal of a given size shows. The PC's screen is the same whatever the
// terminal (80 columns, at least 25 rows); a terminal one row or one column short shows all of it but the
// bottom frame line or column 80, neither of which carries anything, and a smaller one shows nothing.
#include <optional>
#include <string>

namespace tolvex::platform {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Rows 1 to `rows` and columns 1 to `columns` of page 0.
struct View {
  int rows = 0;
  int columns = 0;
  friend bool operator==(const View&, const View&) = default;
};

inline constexpr int kLeastColumns = 79;
inline constexpr int kLeastRows = 24;

// The rows of the PC's screen on a terminal of this size at the start: its full height, at least 25.
int ScreenRowsFor(TerminalSize size);
// What a terminal of `size` shows of a screen of `screenRows` rows; none when it is too small.
std::optional<View> ViewOf(TerminalSize size, int screenRows);
// Why a terminal of this size is too small, with how to make it larger; none when it is large enough.
std::optional<std::string> TooSmall(TerminalSize size);
// The short notice shown in place of the screen while the window is too small, in lines of at most 32
// characters.
std::string EnlargeNotice(TerminalSize size);

}  // namespace tolvex::platform
