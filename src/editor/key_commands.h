#pragma once
// The editor's commands as data: which key calls which command, and whether the command needs the
// comparison display, beside the key help of rows 23 and 24 that names the keys (key_commands.cpp holds
// both). A new key command is a row of that table, a test of it, and its line in docs/tolvex.1.
#include <cstdint>
#include <string_view>

#include "platform/pc/keystroke.h"

namespace tolvex::editor {

class Editor;

// ESC is known by its character code, whatever its scan code; every other key by its scan code alone, so
// keys that report the same scan code act alike (Shift+TAB, the grey cursor keys, the numeric keypad
// whatever the state of Num Lock).
struct KeyCommand {
  std::uint8_t character;  // 0: the key is known by its scan code
  std::uint8_t scan;
  void (Editor::*command)();
  bool comparisonOnly;
};

// The command that a key calls, or nullptr for a key without one (and for a comparison-only key while
// one file is shown).
const KeyCommand* CommandFor(platform::Keystroke key, bool compareMode);

// The key help: row 23 in both modes, row 24 by mode; 77 characters each.
std::string_view ScrollHelp();
std::string_view ModeHelp(bool compareMode);

}  // namespace tolvex::editor
