#include "editor/editor_screen.h"

#include <cmath>
#include <string>

#include "screen/direct_video.h"
#include "text/utf8_to_cp437.h"

namespace tolvex::editor {
namespace {

using namespace std::string_view_literals;

constexpr int kHeaderRow = 6, kStampRow = 7;
constexpr int kNumberColumn = 13, kColonColumn = 18, kName1Column = 30, kMarkerColumn = 46, kName2Column = 55;
constexpr int kStamp1Column = 29, kStamp2Column = 54;
constexpr std::size_t kInside = screen::kInsideColumns;
constexpr std::size_t kSecondHalf = channels::kRecordBytes + 1;  // where file 2's half starts, 1-based

// The key help names the keys of the editor's table (editor.cpp): row 23 the moves and the ways out, row 24 the
// changes.
constexpr std::string_view kScrollHelp =
    " Scroll with \x18 \x19 [PgUp] [PgDn] [HOME] [END]     [F10] = exit  [ESC] = ABORT  "sv;
constexpr std::string_view kCompareHelp =
    "  [TAB] = chg col   \x1B \x1A = Copy Entry   [INS] = Edit    [DEL] = remove entry  "sv;
constexpr std::string_view kSingleHelp =
    "                  [INS] = edit entry        [DEL] = remove entry             "sv;
static_assert(kScrollHelp.size() == screen::kInsideColumns && kCompareHelp.size() == screen::kInsideColumns &&
              kSingleHelp.size() == screen::kInsideColumns);

constexpr std::string_view kAssigned =
    "           ASSIGNED                                                          "sv;
constexpr std::string_view kChannel = "           CHANNEL                                                           "sv;
static_assert(kAssigned.size() == kInside && kChannel.size() == kInside);

constexpr std::string_view kColonFiller = ":            "sv;
constexpr std::string_view kNoNumber = "                 "sv;  // columns 13 to 29
constexpr std::string_view kMarker = "  \xF7  "sv;
constexpr std::string_view kNoMarker = "     "sv;

// Display names are host file names and may be long: each keeps to its own header column, the first
// with at least one blank before the second name's column (or inside the frame when it stands alone), the
// second inside the frame. Names of DOS's 8.3 form always fit whole.
constexpr std::size_t kName1Room = kName2Column - kName1Column - 1;  // 24: columns 30 to 53
constexpr std::size_t kName1RoomAlone = kInside + 2 - kName1Column;  // 49: columns 30 to 78
constexpr std::size_t kName2Room = kInside + 2 - kName2Column;       // 24: columns 55 to 78

// A display name holds the host's bytes: on the screen, a character each, cut to the cells it has.
std::string ShownName(std::string_view displayName, std::size_t room) {
  std::string shown = text::Cp437FromUtf8(displayName);
  if (shown.size() > room) shown.resize(room);
  return shown;
}

std::string NameCell(std::string_view entry, std::size_t start) {
  std::string cell = " ";
  cell += Mid(entry, start, channels::kNameBytes);
  cell += ' ';
  return cell;
}

}  // namespace

std::int16_t PageTopOf(std::int16_t channel) {
  constexpr auto kRows = static_cast<float>(kListRows);
  const float top = kRows * std::floor((static_cast<float>(channel) - 0.5f) / kRows) + 1.0f;
  return static_cast<std::int16_t>(std::lround(top));
}

std::string_view Mid(std::string_view text, std::size_t start, std::size_t count) {
  if (start < 1 || start > text.size()) return {};
  return text.substr(start - 1, count);
}

EditorScreen::EditorScreen(screen::Console& console, channels::ChannelTable& table, run::RunState& run,
                           EditorState& state)
    : console_(console), table_(table), run_(run), state_(state) {}

void EditorScreen::PrintAt(int row, int column, std::string_view text) {
  console_.Locate(row, column);
  console_.Print(text);
}

void EditorScreen::Store(int row, int column, std::string_view text, std::uint8_t attribute) {
  screen::WriteAt(console_.Screen(), text, 0, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column),
                  attribute);
}

void EditorScreen::DrawEditorFrame() {
  const bool compare = run_.CompareMode;
  console_.SetColoursDirect(screen::colours::Header);

  PrintAt(kHeaderRow, 2, kAssigned);
  PrintAt(kHeaderRow, kName1Column, ShownName(run_.DisplayName1, compare ? kName1Room : kName1RoomAlone));
  if (compare) PrintAt(kHeaderRow, kName2Column, ShownName(run_.DisplayName2, kName2Room));

  PrintAt(kStampRow, 2, kChannel);
  PrintAt(kStampRow, kStamp1Column, run_.FileStamp1);
  if (compare) PrintAt(kStampRow, kStamp2Column, run_.FileStamp2);

  PrintAt(kHelpRow, 2, kScrollHelp);
  PrintAt(kModeHelpRow, 2, compare ? kCompareHelp : kSingleHelp);

  console_.SetColours(screen::colours::Normal);
}

void EditorScreen::DrawListPage() {
  state_.PageTop = PageTopOf(state_.CurrentChannel);
  const std::string empty(channels::kEntryBytes, '\0');
  const int top = state_.PageTop;
  for (int channel = top; channel < top + kListRows; ++channel) {
    const auto number = static_cast<std::int16_t>(channel);
    if (channel > table_.HighestChannel()) {
      DrawChannelRow(number, empty, false);
    } else {
      DrawChannelRow(number, table_.Entry(number), channel == state_.CurrentChannel);
    }
  }
}

void EditorScreen::DrawChannelRow(std::int16_t channel, std::string_view entry, bool highlighted) {
  const int row = kFirstListRow + channel - state_.PageTop;

  if (channel > table_.HighestChannel()) {
    Store(row, kNumberColumn, kNoNumber, run_.ListAttr);
  } else {
    // Its code is not looked at, but it is the run's code: drawing a row clears an earlier value.
    screen::WriteNumberField(console_.Screen(), 0, static_cast<std::int16_t>(row), kNumberColumn, run_.ListAttr, ' ',
                             std::to_string(channel), run_.channelNumberFormat, run_.ECode);
    Store(row, kColonColumn, kColonFiller, run_.ListAttr);
  }

  const bool onColumn1 = highlighted && state_.ActiveColumn == 1;
  Store(row, kName1Column, NameCell(entry, 1), onColumn1 ? run_.CursorAttr : run_.ListAttr);
  if (!run_.CompareMode) return;

  // Byte for byte: names that differ only in case differ.
  if (Mid(entry, 1, channels::kNameBytes) != Mid(entry, kSecondHalf, channels::kNameBytes)) {
    Store(row, kMarkerColumn, kMarker, run_.DiffMarkAttr);
  } else {
    Store(row, kMarkerColumn, kNoMarker, run_.ListAttr);
  }

  const bool onColumn2 = highlighted && state_.ActiveColumn == 2;
  Store(row, kName2Column, NameCell(entry, kSecondHalf), onColumn2 ? run_.CursorAttr : run_.ListAttr);
}

}  // namespace tolvex::editor
