#pragma once
// The editor's command loop: moves, the column switch, copy, delete and edit, until ESC or F10.
#include <cstdint>
#include <string>
#include <string_view>

#include "channels/channel_table.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "platform/pc/keystroke.h"
#include "run/run_state.h"
#include "screen/console.h"
#include "screen/keyboard_input.h"

namespace tolvex::editor {

// The key help and prompt texts of the Edit command, 77 characters each.
inline constexpr std::string_view kEditPrompt =
    "   Type new text (max 10 char, no spaces):                                   ";
inline constexpr std::string_view kEditHelp =
    "        Press [ENTER] when finished or [ESC] to cancel editing mode          ";
inline constexpr std::string_view kNoSpaces =
    "        SPACES ARE NOT ALLOWED IN THE TEXT IN CHANNELS.NME -- CANCELLED      ";

static_assert(kEditPrompt.size() == screen::kInsideColumns && kEditHelp.size() == screen::kInsideColumns &&
              kNoSpaces.size() == screen::kInsideColumns);

class Editor {
 public:
  Editor(screen::Console& console, screen::KeyInput& keys, channels::ChannelTable& table, run::RunState& run,
         EditorState& state);

  // Carries out the command of each key (CommandFor) until ESC or F10.
  void RunEditor();

  // The commands that keys call. Each move clamps the channel to 1 ... HighestChannel.
  void Abort();   // leave, AbortRequested
  void Finish();  // leave, ExitRequested
  void GoToFirst();
  void GoToHighest();
  void PageUp();
  void PageDown();
  void StepUp();
  void StepDown();
  void SwitchColumn();
  void CopyIntoColumn1();  // the file-2 name into column 1
  void CopyIntoColumn2();  // the file-1 name into column 2
  void Delete();
  void Edit();

 private:
  void MoveTo(int channel);  // clamps, then shows the page of the new channel
  void Copy(int toColumn);

  // The current channel's entry, fetched from the table.
  std::string FetchCurrent();
  void RedrawCurrent(bool highlighted);
  void MarkChanged(int column);
  // Replaces a column's half of an entry.
  static void SetHalf(std::string& entry, int column, std::string_view half);
  std::int16_t Clamped(int channel) const;

  screen::Console& console_;
  screen::KeyInput& keys_;
  channels::ChannelTable& table_;
  run::RunState& run_;
  EditorState& state_;
  EditorScreen screen_;
};

// The editor's keys are one table (editor.cpp): which key calls which command, and whether the command
// needs the comparison display. ESC is known by its character code, whatever its scan code, and so must a
// Ctrl+letter key be, since it reports its letter's scan code. Every other key is known by its scan code
// alone, so keys that report the same scan code act alike (Shift+TAB, the grey cursor keys, the numeric
// keypad whatever the state of Num Lock).
struct KeyCommand {
  std::uint8_t character;  // 0: the key is known by its scan code
  std::uint8_t scan;
  void (Editor::*command)();
  bool comparisonOnly;
};

// The command that a key calls, or nullptr for a key without one (and for a comparison-only key while
// one file is shown).
const KeyCommand* CommandFor(platform::Keystroke key, bool compareMode);

}  // namespace tolvex::editor
