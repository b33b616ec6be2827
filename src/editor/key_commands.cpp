/*
 * Maps keystrokes to editor commands through one ordered table and supplies the help lines that
 * name those keys. The editor's loop asks CommandFor for a row and calls its member pointer; the
 * screen prints the help by mode. The table is constant, so the returned pointer stays valid and
 * nothing is changed by a lookup.
 */
#include "editor/key_commands.h"

#include <algorithm>
#include <iterator>

#include "editor/editor.h"
#include "screen/console.h"

namespace tolvex::editor {
namespace {

using namespace std::string_view_literals;
namespace character = platform::character;
namespace scan = platform::scan;

constexpr bool kAlways = false, kComparisonOnly = true;

// Looked at in this order: ESC comes first, so that its character code wins over any scan code.
constexpr KeyCommand kKeyCommands[] = {
    {character::Escape, 0, &Editor::Abort, kAlways},
    {0, scan::F10, &Editor::Finish, kAlways},
    {0, scan::Tab, &Editor::SwitchColumn, kComparisonOnly},
    {0, scan::Home, &Editor::GoToFirst, kAlways},
    {0, scan::Up, &Editor::StepUp, kAlways},
    {0, scan::PageUp, &Editor::PageUp, kAlways},
    {0, scan::Left, &Editor::CopyIntoColumn1, kComparisonOnly},
    {0, scan::Right, &Editor::CopyIntoColumn2, kComparisonOnly},
    {0, scan::End, &Editor::GoToHighest, kAlways},
    {0, scan::Down, &Editor::StepDown, kAlways},
    {0, scan::PageDown, &Editor::PageDown, kAlways},
    {0, scan::Insert, &Editor::Edit, kAlways},
    {0, scan::Delete, &Editor::Delete, kAlways},
    {0, scan::CtrlLeft, &Editor::CopyIntoColumn1, kComparisonOnly},
    {0, scan::CtrlRight, &Editor::CopyIntoColumn2, kComparisonOnly},
    {0, scan::CtrlEnd, &Editor::GoToHighest, kAlways},
    {0, scan::CtrlPageDown, &Editor::PageDown, kAlways},
    {0, scan::CtrlHome, &Editor::GoToFirst, kAlways},
    {0, scan::CtrlPageUp, &Editor::PageUp, kAlways},
};

// The help names the keys above: row 23 the moves and the ways out, row 24 the changes.
constexpr std::string_view kScrollHelp =
    " Scroll with \x18 \x19 [PgUp] [PgDn] [HOME] [END]     [F10] = exit  [ESC] = ABORT  "sv;
// TAB and the copy arrows are named here and not in the single-file help, because CommandFor
// refuses them while one file is shown.
constexpr std::string_view kCompareHelp =
    "  [TAB] = chg col   \x1B \x1A = Copy Entry   [INS] = Edit    [DEL] = remove entry  "sv;
constexpr std::string_view kSingleHelp =
    "                  [INS] = edit entry        [DEL] = remove entry             "sv;
// The help is printed over whatever stood on its row, such as the edit prompt, so a shorter text
// would leave the end of the old one visible.
static_assert(kScrollHelp.size() == screen::kInsideColumns && kCompareHelp.size() == screen::kInsideColumns &&
              kSingleHelp.size() == screen::kInsideColumns);

}  // namespace

const KeyCommand* CommandFor(platform::Keystroke key, bool compareMode) {
  const auto found = std::find_if(std::begin(kKeyCommands), std::end(kKeyCommands), [key](const KeyCommand& row) {
    // A row with character 0 is matched by scan code alone. Comparing characters there would let a
    // key that reports character 0 match the F10 row, whatever key it was.
    return row.character != 0 ? key.character == row.character : key.scan == row.scan;
  });
  // The mode is tested after the search, so a comparison-only key in single-file mode does nothing
  // rather than falling through to a later row.
  if (found == std::end(kKeyCommands) || (found->comparisonOnly && !compareMode)) return nullptr;
  return found;
}

std::string_view ScrollHelp() { return kScrollHelp; }
std::string_view ModeHelp(bool compareMode) { return compareMode ? kCompareHelp : kSingleHelp; }

}  // namespace tolvex::editor
