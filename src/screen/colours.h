#pragma once
// The screen's colour pairs, named once by the role they play. The messages' pairs go through SetColours,
// which adapts them to the display; the others are set or stored as they are, the same on every display.
#include <cstdint>

namespace tolvex::screen {

struct ColourPair {
  std::int16_t foreground = 7;
  std::int16_t background = 0;
  friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

namespace colours {
inline constexpr ColourPair Normal{7, 0};   // messages left standing, and the frame
inline constexpr ColourPair Bright{15, 0};  // messages while they are news: loading, the question, the end
inline constexpr ColourPair Header{1, 7};   // the editor's header rows and key help
inline constexpr ColourPair Prompt{1, 7};   // the Edit command's prompt and its no-spaces message
inline constexpr ColourPair List{14, 1};    // every cell of the channel list
inline constexpr ColourPair Cursor{0, 7};   // the current channel's name in the active column
inline constexpr ColourPair Marker{4, 7};   // the marker between two names that differ
inline constexpr ColourPair Dos{7, 0};      // what DOS prints in after the run
}  // namespace colours

}  // namespace tolvex::screen
