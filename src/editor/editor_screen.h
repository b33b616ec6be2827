#pragma once
// The editor's screen: rows 6 and 7 of headers, the 15 list rows 8 to 22, and the key help on rows 23
// and 24. The list is stored straight into display cells; the headers and help are printed.
#include <cstdint>
#include <string_view>

#include "channels/channel_table.h"
#include "control/run_state.h"
#include "editor/editor_state.h"
#include "screen/console.h"

namespace tolvex::editor {

inline constexpr int kListRows = 15;
inline constexpr int kFirstListRow = 8;

class EditorScreen {
 public:
  EditorScreen(screen::Console& console, channels::ChannelTable& table, const control::RunState& run,
               EditorState& state);

  void DrawEditorFrame();
  void DrawListPage();
  void DrawChannelRow(std::int16_t channel, std::string_view entry, bool highlighted);

 private:
  screen::Console& console_;
  channels::ChannelTable& table_;
  const control::RunState& run_;
  EditorState& state_;
};

}  // namespace tolvex::editor
