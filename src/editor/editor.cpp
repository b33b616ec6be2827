/*
 * Runs the channel editor: RunEditor draws the frame and the first page, then waits for keys,
 * finds each one's row in the command table and calls the member function it names, until a
 * command sets AbortRequested or ExitRequested. Moves change CurrentChannel and redraw; changes
 * fetch the current channel's entry, alter one half, store it back in the table and mark that half
 * in ChangeFlags.
 */
#include "editor/editor.h"

#include <algorithm>
#include <iterator>

#include "platform/pc/keystroke.h"
#include "text/pc_text.h"

namespace tolvex::editor {
namespace {

// The length of a half and also the offset of file 2's half: 11 in an entry of 22.
constexpr std::size_t kHalf = channels::kRecordBytes;
// The entry field stands on the prompt's row; a name has at most the record's name bytes.
constexpr std::int16_t kFieldRow = kHelpRow, kFieldColumn = 45, kFieldWidth = channels::kNameBytes;
constexpr std::int16_t kNoSpacesSeconds = 2;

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

}  // namespace

// The mode is tested after the search, so with one file shown TAB finds its row and is then
// refused.
const KeyCommand* CommandFor(platform::Keystroke key, bool compareMode) {
  const auto found = std::find_if(std::begin(kKeyCommands), std::end(kKeyCommands), [key](const KeyCommand& row) {
    return row.character != 0 ? key.character == row.character : key.scan == row.scan;
  });
  if (found == std::end(kKeyCommands) || (found->comparisonOnly && !compareMode)) return nullptr;
  return found;
}

Editor::Editor(screen::Console& console, screen::KeyInput& keys, channels::ChannelTable& table, run::RunState& run,
               EditorState& state)
    : console_(console), keys_(keys), table_(table), run_(run), state_(state), screen_(console, table, run, state) {}

void Editor::RunEditor() {
  screen_.DrawEditorFrame();
  // Set before the page is drawn, since DrawListPage works out PageTop from the channel and
  // highlights by the column.
  state_.CurrentChannel = 1;
  state_.ActiveColumn = 1;
  state_.AbortRequested = false;
  state_.ExitRequested = false;
  screen_.DrawListPage();
  while (!state_.AbortRequested && !state_.ExitRequested) {
    const platform::Keystroke key = keys_.AwaitKey(screen::kParkedCursor).key;
    if (const KeyCommand* row = CommandFor(key, run_.CompareMode)) (this->*row->command)();
  }
}

void Editor::Abort() { state_.AbortRequested = true; }
void Editor::Finish() { state_.ExitRequested = true; }
void Editor::GoToFirst() { MoveTo(1); }
void Editor::GoToHighest() { MoveTo(table_.HighestChannel()); }
// Reckoned as int and clamped before it is narrowed: from channel 7 this asks for -8 and lands on
// 1.
void Editor::PageUp() { MoveTo(state_.CurrentChannel - kListRows); }
void Editor::PageDown() { MoveTo(state_.CurrentChannel + kListRows); }
void Editor::CopyIntoColumn1() { Copy(1); }
void Editor::CopyIntoColumn2() { Copy(2); }

std::int16_t Editor::Clamped(int channel) const {
  // std::clamp needs a lower bound no higher than the upper, so a highest channel of 0 is raised
  // to 1.
  const int highest = std::max<int>(1, table_.HighestChannel());
  return static_cast<std::int16_t>(std::clamp(channel, 1, highest));
}

void Editor::MoveTo(int channel) {
  state_.CurrentChannel = Clamped(channel);
  screen_.DrawListPage();
}

void Editor::StepUp() {
  // The highlight comes off while CurrentChannel still names the old row. Stepping from 16 to 15
  // leaves the page that begins at 16, so the page from 1 is drawn; at channel 1 the clamp stays
  // put and the same row is highlighted again.
  RedrawCurrent(false);
  state_.CurrentChannel = Clamped(state_.CurrentChannel - 1);
  if (state_.CurrentChannel < state_.PageTop) {
    screen_.DrawListPage();
  } else {
    RedrawCurrent(true);
  }
}

void Editor::StepDown() {
  RedrawCurrent(false);
  state_.CurrentChannel = Clamped(state_.CurrentChannel + 1);
  // The page's last row is PageTop + 14: with PageTop 1, channel 15 is still on it and 16 begins
  // the next.
  if (state_.CurrentChannel > state_.PageTop + (kListRows - 1)) {
    screen_.DrawListPage();
  } else {
    RedrawCurrent(true);
  }
}

void Editor::SwitchColumn() {
  state_.ActiveColumn = state_.ActiveColumn == 1 ? 2 : 1;
  // One row is enough, because drawing it stores both columns and so clears the highlight of the
  // one just left.
  RedrawCurrent(true);
}

void Editor::Copy(int toColumn) {
  std::string entry = FetchCurrent();
  // Only the 10 name characters move; the receiving half keeps its 11th.
  const std::size_t from = toColumn == 1 ? kHalf : 0;
  const std::size_t to = toColumn == 1 ? 0 : kHalf;
  // Into column 1, bytes 11 to 20 go to 0 to 9; into column 2, the other way round.
  std::copy_n(entry.begin() + static_cast<std::ptrdiff_t>(from), channels::kNameBytes,
              entry.begin() + static_cast<std::ptrdiff_t>(to));
  // Stored before the redraw, which fetches the entry from the table again.
  table_.SetEntry(state_.CurrentChannel, std::move(entry));
  RedrawCurrent(true);
  MarkChanged(toColumn);
}

void Editor::Delete() {
  std::string entry = FetchCurrent();
  // Clears all 11 bytes of the half, where a copy leaves the last one alone.
  SetHalf(entry, state_.ActiveColumn, std::string(kHalf, '\0'));
  MarkChanged(state_.ActiveColumn);
  table_.SetEntry(state_.CurrentChannel, std::move(entry));
  RedrawCurrent(true);
}

void Editor::Edit() {
  console_.SetColoursDirect(screen::colours::Prompt);
  console_.Locate(kFieldRow, 2);
  console_.Print(kEditPrompt);
  console_.Locate(kModeHelpRow, 2);
  console_.Print(kEditHelp);

  std::string text = keys_.EditField(kFieldRow, kFieldColumn, kFieldWidth);
  if (!keys_.Cancelled()) {
    // Trimming comes first, so only a blank that it leaves behind gets the text refused.
    text = std::string(text::TrimBlanks(text));
    if (text.find(' ') != std::string::npos) {
      text.clear();
      console_.Locate(kModeHelpRow, 2);
      console_.Print(kNoSpaces);
      console_.PauseSeconds(kNoSpacesSeconds);
    }
    // An empty text, whether typed or refused, leaves the entry as it was; removing a name is
    // Delete's work.
    if (!text.empty()) {
      std::string entry = FetchCurrent();
      // Padded with zeros to the full 11 bytes, so that SetHalf keeps the entry's length and file
      // 2's half stays at its offset.
      text.resize(kHalf, '\0');
      SetHalf(entry, state_.ActiveColumn, text);
      MarkChanged(state_.ActiveColumn);
      table_.SetEntry(state_.CurrentChannel, std::move(entry));
      RedrawCurrent(true);
    }
  }
  // Puts the key help back over the prompt, whether the edit was stored, refused or cancelled.
  screen_.DrawEditorFrame();
}

std::string Editor::FetchCurrent() {
  std::string entry = table_.Entry(state_.CurrentChannel);
  // An entry is always 22 characters once the table is filled; keep the edits in bounds regardless.
  if (entry.size() < channels::kEntryBytes) entry.resize(channels::kEntryBytes, '\0');
  return entry;
}

void Editor::RedrawCurrent(bool highlighted) {
  screen_.DrawChannelRow(state_.CurrentChannel, FetchCurrent(), highlighted);
}

void Editor::MarkChanged(int column) {
  const auto channel = static_cast<std::size_t>(state_.CurrentChannel);
  if (channel < run_.ChangeFlags.size()) {
    run_.ChangeFlags.Mark(channel, column == 1 ? 1 : 2);
  }
}

// The half must be exactly kHalf long, or the bytes behind it would shift.
void Editor::SetHalf(std::string& entry, int column, std::string_view half) {
  entry.replace(column == 1 ? 0 : kHalf, kHalf, half);
}

}  // namespace tolvex::editor
