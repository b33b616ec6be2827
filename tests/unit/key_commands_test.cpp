// The key table's rule: ESC by its character code whatever its scan code, every other key by its scan code
// alone, and the comparison-only commands only while two files are shown.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include "support/pc_keys.h"

namespace tolvex::editor {
namespace {

namespace keys = testing::keys;
using platform::Keystroke;
using Command = void (Editor::*)();

struct LookupCase {
  const char* name;
  Keystroke key;
  Command single;   // nullptr: no command
  Command compare;  // in comparison mode
};
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class KeyLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KeyLookupTest, FindsTheCommandOfTheKey) {
  const LookupCase& c = GetParam();
  for (const bool compare : {false, true}) {
    const KeyCommand* row = CommandFor(c.key, compare);
    const Command expected = compare ? c.compare : c.single;
    if (expected == nullptr) {
      EXPECT_EQ(row, nullptr) << (compare ? "comparison mode" : "single-file mode");
    } else {
      ASSERT_NE(row, nullptr) << (compare ? "comparison mode" : "single-file mode");
      EXPECT_TRUE(row->command == expected) << (compare ? "comparison mode" : "single-file mode");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLookupTest,
    ::testing::Values(
        LookupCase{"Escape", keys::Escape, &Editor::Abort, &Editor::Abort},
        // A character code of 27 is ESC whatever scan code comes with it, F10's included.
        LookupCase{"EscapeCharacterWithF10sScanCode", Keystroke{27, platform::scan::F10}, &Editor::Abort,
                   &Editor::Abort},
        // Alt+Esc reports ESC's scan code without its character: no command.
        LookupCase{"AltEscape", Keystroke{0, platform::scan::Escape}, nullptr, nullptr},
        LookupCase{"F10", keys::F10, &Editor::Finish, &Editor::Finish},
        LookupCase{"Tab", keys::Tab, nullptr, &Editor::SwitchColumn},
        LookupCase{"ShiftTab", keys::ShiftTab, nullptr, &Editor::SwitchColumn},
        LookupCase{"Left", keys::Left, nullptr, &Editor::CopyIntoColumn1},
        LookupCase{"CtrlRight", keys::CtrlRight, nullptr, &Editor::CopyIntoColumn2},
        // The keypad with Num Lock on: digits with the scan codes of the cursor keys.
        LookupCase{"KeypadFour", Keystroke{'4', platform::scan::Left}, nullptr, &Editor::CopyIntoColumn1},
        LookupCase{"KeypadSeven", Keystroke{'7', platform::scan::Home}, &Editor::GoToFirst, &Editor::GoToFirst},
        LookupCase{"KeypadPoint", Keystroke{'.', platform::scan::Delete}, &Editor::Delete, &Editor::Delete},
        LookupCase{"CtrlPgUp", keys::CtrlPageUp, &Editor::PageUp, &Editor::PageUp},
        LookupCase{"Ins", keys::Insert, &Editor::Edit, &Editor::Edit},
        // Keys without a command.
        LookupCase{"F1", Keystroke{0, platform::scan::F1}, nullptr, nullptr},
        LookupCase{"Letter", platform::KeystrokeForCharacter('a'), nullptr, nullptr},
        LookupCase{"Enter", keys::Enter, nullptr, nullptr}),
    [](const auto& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace tolvex::editor
