#pragma once
// How a failing test shows a key: by its name and its codes, e.g. "Ctrl+Left {0, 115}", instead of
// GoogleTest's dump of the bytes. Any test that compares keys includes this (pc_keys.h does).
#include <ostream>

#include "platform/pc/keystroke.h"
#include "platform/terminal/terminal_keys.h"

namespace tolvex::platform {

void PrintTo(const Keystroke& key, std::ostream* out);
void PrintTo(const PcKey& key, std::ostream* out);
void PrintTo(TerminalKey key, std::ostream* out);

}  // namespace tolvex::platform
