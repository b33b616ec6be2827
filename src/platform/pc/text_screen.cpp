/*
 * Keeps the screen as raw display memory, changed in place, and notes for a front what to redraw.
 * Print and Clear hand pieces of rows to StoreRun, while StoreCell writes one cell by offset; both
 * count only cells that really differ. Changed rows gather as bits until TakeChangedRows fetches
 * and resets them, while the version counter only grows.
 */
#include "platform/pc/text_screen.h"

#include <algorithm>
#include <cstring>

namespace tolvex::platform {
namespace {
constexpr std::size_t kRowBytes = kColumns * 2;
std::size_t OffsetOf(int row, int column) {
  return static_cast<std::size_t>(row - 1) * kRowBytes + static_cast<std::size_t>(column - 1) * 2;
}
}  // namespace

TextScreen::TextScreen(int rows) : rows_(std::clamp(rows, 1, kMaxRows)), windowLast_(rows_) {
  // Blank cells (character 0) in light grey on black, a row's bytes at a time.
  std::array<std::uint8_t, kRowBytes> row{};
  for (std::size_t i = 1; i < row.size(); i += 2) row[i] = 0x07;
  std::size_t at = 0;
  for (; at + row.size() <= memory_.size(); at += row.size()) std::memcpy(memory_.data() + at, row.data(), row.size());
  // 102 rows of 160 bytes fill 16320 of the 16384 bytes; the last 64 get the start of a row.
  std::memcpy(memory_.data() + at, row.data(), memory_.size() - at);
}

std::uint8_t TextScreen::Character(int row, int column) const { return memory_[OffsetOf(row, column)]; }
std::uint8_t TextScreen::Attribute(int row, int column) const { return memory_[OffsetOf(row, column) + 1]; }

bool TextScreen::StoreCell(std::size_t offset, std::uint8_t character, std::uint8_t attribute) {
  // A cell takes two bytes, so the last offset that fits is 16382.
  if (offset >= memory_.size() - 1) return false;
  if (memory_[offset] != character || memory_[offset + 1] != attribute) {
    memory_[offset] = character;
    memory_[offset + 1] = attribute;
    MarkOffset(offset);
  }
  return true;
}

void TextScreen::SetCursor(int row, int column) {
  if (row != cursorRow_ || column != cursorColumn_) ++version_;
  cursorRow_ = row;
  cursorColumn_ = column;
}

bool TextScreen::CursorSeen() const {
  return cursorOn_ && VisibleShape(cursorShape_) && cursorRow_ >= 1 && cursorRow_ <= rows_ && cursorColumn_ >= 1 &&
         cursorColumn_ <= kColumns;
}

void TextScreen::SetWindow(int firstRow, int lastRow) {
  windowFirst_ = std::clamp(firstRow, 1, rows_);
  // The first row is settled before it bounds the last, so a reversed window such as 10 to 5 on a
  // 25-row screen becomes row 10 alone.
  windowLast_ = std::clamp(lastRow, windowFirst_, rows_);
}

void TextScreen::SetColours(int foreground, int background) {
  foreground_ = foreground & 31;
  background_ = background & 7;
}

std::uint8_t TextScreen::CurrentAttribute() const {
  // Foreground 31 on background 1 gives 0x80 | 0x10 | 0x0F = 0x9F.
  const int blink = foreground_ >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | (background_ << 4) | (foreground_ & 15));
}

void TextScreen::Clear() {
  const std::uint8_t attribute = CurrentAttribute();
  for (int row = windowFirst_; row <= windowLast_; ++row) StoreRun(row, 1, {}, kColumns, attribute);
  SetCursor(windowFirst_, 1);
}

// The caller must give a row on the screen and a column from 1 to 80, and a text that is not empty
// must hold at least `count` bytes.
std::size_t TextScreen::StoreRun(int row, int column, std::string_view text, std::size_t count,
                                 std::uint8_t attribute) {
  // Cells of one row, each stored as StoreCell stores it: only what changes, the row marked once per cell.
  const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(kColumns - column + 1));
  std::uint8_t* cell = memory_.data() + OffsetOf(row, column);
  std::uint64_t changed = 0;
  for (std::size_t i = 0; i < n; ++i, cell += 2) {
    const auto character = static_cast<std::uint8_t>(text.empty() ? ' ' : text[i]);
    if (cell[0] == character && cell[1] == attribute) continue;
    cell[0] = character;
    cell[1] = attribute;
    ++changed;
  }
  if (changed > 0) {
    MarkRow(row);
    // MarkRow has counted one change already; the rest make it one per changed cell.
    version_ += changed - 1;
  }
  return n;
}

// A cursor below the window counts as one on its last row: the window scrolls and the cursor is
// drawn back into it.
void TextScreen::NextLine() {
  cursorColumn_ = 1;
  if (cursorRow_ < windowLast_) {
    ++cursorRow_;
    return;
  }
  // Scroll the window up one row and blank its last row in the current colours.
  const auto first = OffsetOf(windowFirst_, 1);
  const auto last = OffsetOf(windowLast_, 1);
  // Copying forwards suits the overlap, as the target lies before the source; a one-row window
  // copies nothing and is only blanked.
  std::copy(memory_.begin() + static_cast<std::ptrdiff_t>(first + kRowBytes),
            memory_.begin() + static_cast<std::ptrdiff_t>(last + kRowBytes),
            memory_.begin() + static_cast<std::ptrdiff_t>(first));
  for (std::size_t i = last; i < last + kRowBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = CurrentAttribute();
  }
  for (int row = windowFirst_; row <= windowLast_; ++row) MarkRow(row);
  cursorRow_ = windowLast_;
}

void TextScreen::Print(std::string_view text, bool lineEnd) {
  const std::uint8_t attribute = CurrentAttribute();
  while (!text.empty()) {
    // The wrap waits for the next character: 80 characters from column 1 leave the cursor at
    // column 81, and a line end then moves down one row, not two.
    if (cursorColumn_ > kColumns) NextLine();
    if (cursorRow_ >= 1 && cursorRow_ <= rows_ && cursorColumn_ >= 1) {
      // The rest of the row at once.
      const std::size_t stored = StoreRun(cursorRow_, cursorColumn_, text, text.size(), attribute);
      cursorColumn_ += static_cast<int>(stored);
      text.remove_prefix(stored);
    } else {
      ++cursorColumn_;
      text.remove_prefix(1);
    }
  }

  if (lineEnd) NextLine();
  ++version_;
}

void TextScreen::MarkRow(int row) {
  // Two 64-bit words hold 128 rows; row 65 is bit 0 of the second.
  if (row < 1 || row > 128) return;
  const auto index = static_cast<std::size_t>(row - 1);
  changedRows_[index / 64] |= std::uint64_t{1} << (index % 64);
  ++version_;
}

void TextScreen::MarkOffset(std::size_t offset) { MarkRow(static_cast<int>(offset / kRowBytes) + 1); }

std::array<std::uint64_t, 2> TextScreen::TakeChangedRows() {
  auto rows = changedRows_;
  changedRows_ = {};
  return rows;
}

}  // namespace tolvex::platform
