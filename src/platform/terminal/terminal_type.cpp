// Whether curses can drive the terminal named by TERM, asked of the terminal database before curses
// starts, so that a refusal leaves nothing behind.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/terminal_session.h"

namespace tolvex::platform {

std::optional<std::string> TerminalTypeProblem() {
  const char* type = std::getenv("TERM");
  const std::string name = type != nullptr ? type : "";
  int error = 0;
  if (name.empty()) return "TERM is not set: the type of the terminal is unknown";
  if (setupterm(name.c_str(), STDOUT_FILENO, &error) != OK)
    return "cannot drive a terminal of type \"" + name + "\"";
  const char* placing = tigetstr("cup");
  const bool canPlace = placing != nullptr && placing != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!canPlace) return "a terminal of type \"" + name + "\" cannot place its cursor";
  return std::nullopt;
}

}  // namespace tolvex::platform
