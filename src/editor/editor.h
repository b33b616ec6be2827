#pragma once
// The editor's command loop: moves, the column switch, copy, delete and edit, until ESC or F10.
#include "channels/channel_table.h"
#include "control/run_state.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "screen/console.h"
#include "screen/keyboard_input.h"

namespace tolvex::editor {

class Editor {
 public:
  Editor(screen::Console& console, screen::KeyInput& keys, channels::ChannelTable& table,
         control::RunState& run, EditorState& state);

  void RunEditor();

 private:
  screen::Console& console_;
  screen::KeyInput& keys_;
  channels::ChannelTable& table_;
  control::RunState& run_;
  EditorState& state_;
  EditorScreen screen_;
};

}  // namespace tolvex::editor
