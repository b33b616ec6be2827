// The description's strings, read once into a table of our own, are exactly what the terminfo layer
// gives for each name, standard and extended ones alike, on every terminal type the program meets.
#include "platform/terminal/terminal_description.h"

#include <gtest/gtest.h>
#include <term.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/terminal/terminal_keys.h"

namespace tolvex::platform {
namespace {

TEST(TerminalDescription, EveryStringAsTheTerminfoLayerGivesIt) {
  std::vector<std::string> names = {"cup",   "smcup", "rmcup", "smkx",  "rmkx",        "civis", "cnorm", "clear",
                                    "sgr0",  "bold",  "blink", "rev",   "smul",        "smacs", "rmacs", "acsc",
                                    "enacs", "setaf", "setab", "el",    "ed",          "ech",   "rep",   "hpa",
                                    "vpa",   "cuf",   "cub",   "cud",   "cuu",         "cr",    "cud1",  "cub1",
                                    "cuf1",  "cuu1",  "bel",   "flash", "no-such-name"};
  for (const TerminfoKey& key : TerminfoKeyNames()) names.emplace_back(key.name);
  for (const char* type : {"xterm-256color", "tmux-256color", "screen", "linux", "vt100", "rxvt-unicode"}) {
    auto loaded = TerminalDescription::Load(type);
    if (!std::holds_alternative<TerminalDescription>(loaded)) continue;
    const TerminalDescription& description = std::get<TerminalDescription>(loaded);
    int error = 0;
    ASSERT_EQ(setupterm(type, 1, &error), 0) << type;
    TERMINAL* const direct = cur_term;
    for (const std::string& name : names) {
      set_curterm(direct);
      const char* expected = tigetstr(name.c_str());
      const bool present = expected != nullptr && expected != reinterpret_cast<const char*>(-1);
      EXPECT_EQ(description.RawString(name.c_str()), present ? std::string(expected) : std::string())
          << type << " " << name;
    }
    del_curterm(direct);
  }
}

}  // namespace
}  // namespace tolvex::platform
