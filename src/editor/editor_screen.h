#pragma once
// The editor's screen: rows 6 and 7 of headers, the 15 list rows 8 to 22, and the key help on rows 23
// and 24. The list is stored straight into display cells; the headers and help are printed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channels/channel_table.h"
#include "editor/editor_state.h"
#include "run/run_state.h"
#include "screen/console.h"

namespace tolvex::editor {

inline constexpr int kListRows = 15;
inline constexpr int kFirstListRow = 8;
// The key help's rows, which the Edit command takes for its prompt while it runs.
inline constexpr int kHelpRow = 23, kModeHelpRow = 24;
// The picture of the channel numbers in the list, which start-up stores for the run.
inline constexpr std::string_view kChannelNumberFormat = "#,###";

// The first list channel of the page that holds a channel: 1, 16, 31, ... for every channel of 1 or more.
std::int16_t PageTopOf(std::int16_t channel);

// Characters start to start + count - 1 (1-based) of a text, as many of them as it has.
std::string_view Mid(std::string_view text, std::size_t start, std::size_t count);

class EditorScreen {
 public:
  EditorScreen(screen::Console& console, channels::ChannelTable& table, run::RunState& run, EditorState& state);

  void DrawEditorFrame();
  void DrawListPage();
  void DrawChannelRow(std::int16_t channel, std::string_view entry, bool highlighted);

 private:
  void PrintAt(int row, int column, std::string_view text);
  void Store(int row, int column, std::string_view text, std::uint8_t attribute);

  screen::Console& console_;
  channels::ChannelTable& table_;
  run::RunState& run_;
  EditorState& state_;
};

}  // namespace tolvex::editor
