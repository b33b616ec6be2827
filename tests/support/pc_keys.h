#pragma once
// The keystrokes a test presses, by the names of their keys: the character code and the scan code a PC
// keyboard reports for each.
#include "platform/pc/keystroke.h"
#include "support/key_printers.h"

namespace tolvex::testing::keys {

namespace character = platform::character;
namespace scan = platform::scan;
using platform::Keystroke;

inline constexpr Keystroke Escape{character::Escape, scan::Escape}, Enter{character::Enter, scan::Enter},
    Backspace{character::Backspace, scan::Backspace}, Tab{character::Tab, scan::Tab}, ShiftTab{0, scan::Tab},
    F10{0, scan::F10}, Home{0, scan::Home}, Up{0, scan::Up}, PageUp{0, scan::PageUp}, Left{0, scan::Left},
    Right{0, scan::Right}, End{0, scan::End}, Down{0, scan::Down}, PageDown{0, scan::PageDown}, Insert{0, scan::Insert},
    Delete{0, scan::Delete}, CtrlLeft{0, scan::CtrlLeft}, CtrlRight{0, scan::CtrlRight}, CtrlEnd{0, scan::CtrlEnd},
    CtrlPageDown{0, scan::CtrlPageDown}, CtrlHome{0, scan::CtrlHome}, CtrlPageUp{0, scan::CtrlPageUp};

}  // namespace tolvex::testing::keys
