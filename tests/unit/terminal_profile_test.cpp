// The terminal descriptions the program meets, read once, as the renderer's profile: which capabilities
// have the ANSI form, which erase keeps the background, where the description has no alternate screen.
#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <variant>

#include "platform/terminal/terminal_description.h"

namespace tolvex::platform {
namespace {

// Gives nullopt where the machine's terminal database has no entry for the type, so that a test
// can skip what this host can't show instead of failing.
std::optional<TerminalDescription> Load(const std::string& type) {
  auto loaded = TerminalDescription::Load(type);
  if (auto* description = std::get_if<TerminalDescription>(&loaded)) return std::move(*description);
  return std::nullopt;
}

// Both refusals come back as the string alternative of the variant. An unknown name is quoted in
// the message; an empty one is put down to TERM. The ASSERT ends the test before std::get could
// throw on the other alternative.
TEST(TerminalDescription, RefusesAnUnknownOrMissingType) {
  auto unknown = TerminalDescription::Load("no-such-terminal");
  ASSERT_TRUE(std::holds_alternative<std::string>(unknown));
  EXPECT_NE(std::get<std::string>(unknown).find("\"no-such-terminal\""), std::string::npos);
  auto none = TerminalDescription::Load("");
  ASSERT_TRUE(std::holds_alternative<std::string>(none));
  EXPECT_NE(std::get<std::string>(none).find("TERM is not set"), std::string::npos);
}

// A delay runs from "$<" to ">", its "*" and "/" flags included, and may stand anywhere in the
// string. A "$" without "<" and a "$<" that is never closed are ordinary text and stay.
TEST(TerminalDescription, TakesDelaysOut) {
  EXPECT_EQ(WithoutDelays("\033[K$<3>"), "\033[K");
  EXPECT_EQ(WithoutDelays("$<5*/>\033[H$<2>x"), "\033[Hx");
  EXPECT_EQ(WithoutDelays("a$b$<"), "a$b$<");
}

TEST(TerminalProfile, Xterm) {
  const auto description = Load("xterm-256color");
  if (!description) GTEST_SKIP();
  const TerminalProfile p = ProfileOf(*description);
  EXPECT_TRUE(p.ansiPlace && p.ansiColumn && p.ansiRow && p.ansiRight && p.ansiLeft && p.ansiDown && p.ansiUp);
  EXPECT_TRUE(p.CombinedSgr());
  EXPECT_EQ(p.colours, 256);
  EXPECT_TRUE(p.backColourErase && p.ansiEraseCharacters && p.ansiRepeat);
  EXPECT_EQ(p.enterScreen, "\033[?1049h\033[22;0;0t");
  EXPECT_EQ(p.keypadOn, "\033[?1h\033=");
  // place counts from 0 and the ANSI sequence from 1, so row 4, column 9 becomes 5;10.
  EXPECT_EQ(p.place(4, 9), "\033[5;10H");
  EXPECT_EQ(p.lineDrawing['q'], 'q');
}

TEST(TerminalProfile, TmuxAndScreenEraseToTheirOwnBackground) {
  for (const char* type : {"tmux-256color", "screen"}) {
    const auto description = Load(type);
    // Goes on to the other type, so one missing entry does not keep the one that is present from
    // being checked.
    if (!description) continue;
    const TerminalProfile p = ProfileOf(*description);
    EXPECT_FALSE(p.backColourErase) << type;
    EXPECT_FALSE(p.ansiEraseCharacters) << type;
    EXPECT_TRUE(p.CombinedSgr()) << type;
    EXPECT_EQ(p.lineDrawingOn, "\016") << type;
  }
}

TEST(TerminalProfile, TheLinuxConsoleHasNoAlternateScreen) {
  const auto description = Load("linux");
  if (!description) GTEST_SKIP();
  const TerminalProfile p = ProfileOf(*description);
  EXPECT_TRUE(p.enterScreen.empty() && p.leaveScreen.empty());
  EXPECT_EQ(p.colours, 8);
  EXPECT_TRUE(p.backColourErase);
  EXPECT_TRUE(p.CombinedSgr());
}

TEST(TerminalProfile, Vt100WithoutItsDelaysIsAnsiWithoutColours) {
  const auto description = Load("vt100");
  if (!description) GTEST_SKIP();
  const TerminalProfile p = ProfileOf(*description);
  EXPECT_TRUE(p.ansiPlace);
  EXPECT_EQ(p.colours, 0);
  EXPECT_TRUE(p.CombinedSgr());
  // An exact comparison: a delay mark left behind in the capability would make it fail.
  EXPECT_EQ(p.bold, "\033[1m");
  EXPECT_TRUE(p.hideCursor.empty());
}

}  // namespace
}  // namespace tolvex::platform
