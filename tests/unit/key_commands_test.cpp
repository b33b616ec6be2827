// The key table's rule: ESC by its character code whatever its scan code, every other key by its scan code
// alone, and the comparison-only commands only while two files are shown. The manual page's KEYS and the
// README's table of keys name every key of the table, and no other.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// ---- The keys as the manual page and the README name them. ----

// What a PC keyboard reports for each key by the name the documents give it, written out here rather than
// taken from the program's own names for the codes.
const std::pair<std::string_view, Keystroke> kKeysByName[] = {
    {"ESC", {27, 1}},        {"F10", {0, 68}},       {"TAB", {9, 15}},        {"Shift+TAB", {0, 15}},
    {"Up", {0, 72}},         {"Down", {0, 80}},      {"PgUp", {0, 73}},       {"PgDn", {0, 81}},
    {"Home", {0, 71}},       {"End", {0, 79}},       {"Left", {0, 75}},       {"Right", {0, 77}},
    {"Ins", {0, 82}},        {"Del", {0, 83}},       {"Ctrl+PgUp", {0, 132}}, {"Ctrl+PgDn", {0, 118}},
    {"Ctrl+Home", {0, 119}}, {"Ctrl+End", {0, 117}}, {"Ctrl+Left", {0, 115}}, {"Ctrl+Right", {0, 116}},
};

// One entry of a list of keys: the keys it names and what it says they do.
struct KeysEntry {
  std::vector<std::string> keys;
  std::string text;
};

// "PgUp, PgDn (also Ctrl+PgUp, Ctrl+PgDn)", "TAB (or Shift+TAB)": the names alone.
std::vector<std::string> NamesIn(std::string keys) {
  for (const std::string_view filler : {"(also ", "(or ", ")", ","}) {
    for (std::size_t at = keys.find(filler); at != std::string::npos; at = keys.find(filler))
      keys.replace(at, filler.size(), " ");
  }
  std::vector<std::string> names;
  std::istringstream words(keys);
  for (std::string name; words >> name;) names.push_back(name);
  return names;
}

std::vector<std::string> Lines(const char* path) {
  std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The KEYS section of docs/tolvex.1: ".TP", ".B" and the keys, then what they do.
std::vector<KeysEntry> ManualKeys() {
  std::vector<KeysEntry> entries;
  bool inKeys = false, named = false;
  for (const std::string& line : Lines("docs/tolvex.1")) {
    if (line.rfind(".SH ", 0) == 0) inKeys = line == ".SH KEYS";
    if (!inKeys) continue;
    if (line == ".TP") {
      entries.emplace_back();
      named = false;
    } else if (!entries.empty() && !named && line.rfind(".B ", 0) == 0) {
      entries.back().keys = NamesIn(line.substr(3));
      named = true;
    } else if (!entries.empty()) {
      entries.back().text += (line.rfind('.', 0) == 0 ? line.substr(line.find(' ') + 1) : line) + " ";
    }
  }
  return entries;
}

// The rows of the README's table under "### Keys": "| keys | what they do |".
std::vector<KeysEntry> ReadmeKeys() {
  std::vector<KeysEntry> entries;
  bool inKeys = false;
  for (const std::string& line : Lines("README.md")) {
    if (line.rfind('#', 0) == 0) inKeys = line == "### Keys";
    if (!inKeys || line.rfind("| ", 0) != 0 || line == "| Key | What it does |") continue;
    const std::size_t split = line.find(" | ");
    entries.push_back({NamesIn(line.substr(2, split - 2)), line.substr(split + 3)});
  }
  return entries;
}

// Every row of the key table, found by trying every keystroke there is.
std::set<const KeyCommand*> EveryRow() {
  std::set<const KeyCommand*> rows;
  for (int character = 0; character < 256; ++character)
    for (int scan = 0; scan < 256; ++scan)
      if (const KeyCommand* row =
              CommandFor({static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)}, true))
        rows.insert(row);
  return rows;
}

void ExpectTheKeyTable(const std::vector<KeysEntry>& entries) {
  ASSERT_FALSE(entries.empty()) << "no keys found";
  std::set<const KeyCommand*> named;
  for (const KeysEntry& entry : entries) {
    std::map<std::string, void (Editor::*)()> commands;
    for (const std::string& name : entry.keys) {
      SCOPED_TRACE(name);
      const auto known = std::find_if(std::begin(kKeysByName), std::end(kKeysByName),
                                      [&](const auto& byName) { return byName.first == name; });
      ASSERT_NE(known, std::end(kKeysByName)) << "a key this test has no keystroke for";
      const KeyCommand* row = CommandFor(known->second, true);
      ASSERT_NE(row, nullptr) << "named, but the editor has no command for it";
      named.insert(row);
      commands[name] = row->command;
      EXPECT_EQ(row->comparisonOnly, entry.text.find("(comparison mode)") != std::string::npos)
          << "comparison-only in the table, or said to be, but not both: " << entry.text;
    }
    // Ctrl+PgUp does what PgUp does, Shift+TAB what TAB does.
    for (const auto& [name, command] : commands) {
      const std::size_t plus = name.find('+');
      if (plus == std::string::npos || !commands.contains(name.substr(plus + 1))) continue;
      EXPECT_TRUE(command == commands.at(name.substr(plus + 1)))
          << name << " does not do what " << name.substr(plus + 1) << " does";
    }
  }
  for (const KeyCommand* row : EveryRow())
    EXPECT_TRUE(named.contains(row)) << "the table's row for "
                                     << ::testing::PrintToString(Keystroke{row->character, row->scan})
                                     << " is missing from the list";
}

TEST(KeysAsDocumented, TheManualPageNamesTheKeysOfTheTable) { ExpectTheKeyTable(ManualKeys()); }

TEST(KeysAsDocumented, TheReadmeNamesTheKeysOfTheTable) { ExpectTheKeyTable(ReadmeKeys()); }

}  // namespace
}  // namespace tolvex::editor
