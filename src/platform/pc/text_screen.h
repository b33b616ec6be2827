#pragma once
// The PC text screen: display memory of 4 pages of 4096 bytes, each cell a code page 437 character and an
// attribute byte, page 0 on view; the cursor, the text window and the current colours; and the console
// operations (clear, place the cursor, print at the cursor with or without a line end).
//
// Rows and columns are 1-based. The screen shows `Rows()` rows of page 0; a screen of more than 25 rows
// shows display memory beyond the first 4096 bytes, as a PC's 43- and 50-row modes do. Printing keeps to
// the screen and the window; direct stores (StoreCell) are checked only against the end of display memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolvex::platform {

inline constexpr int kColumns = 80;
inline constexpr std::size_t kPageBytes = 4096;
inline constexpr int kPages = 4;
inline constexpr std::size_t kDisplayBytes = kPageBytes * kPages;
inline constexpr int kMaxRows = static_cast<int>(kDisplayBytes / (kColumns * 2));  // 102

class TextScreen {
 public:
  explicit TextScreen(int rows = 25);

  int Rows() const { return rows_; }

  // Page 0 as on view.
  std::uint8_t Character(int row, int column) const;
  std::uint8_t Attribute(int row, int column) const;

  // Direct store into display memory at a byte offset (character, then attribute). Stores that would
  // fall outside display memory are dropped; returns whether the cell was stored.
  bool StoreCell(std::size_t offset, std::uint8_t character, std::uint8_t attribute);
  std::span<const std::uint8_t> Memory() const { return memory_; }

  // Cursor: position, shape (high byte start line, low byte end line) and whether it is switched on.
  // The cursor is seen only when it is on, its shape is a visible one and it stands on the screen.
  // A shape is visible, as the BIOS shows it, when its start line has bit 5 clear and lies above or on
  // its end line.
  static constexpr bool VisibleShape(std::uint16_t shape) {
    const int start = shape >> 8;
    const int end = shape & 0xFF;
    return (start & 0x20) == 0 && start <= end;
  }
  void SetCursor(int row, int column);
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  void SetCursorShape(std::uint16_t shape) { cursorShape_ = shape; }
  std::uint16_t CursorShape() const { return cursorShape_; }
  void SetCursorOn(bool on) { cursorOn_ = on; }
  bool CursorSeen() const;

  // Text window: the rows that printing with a line end scrolls.
  void SetWindow(int firstRow, int lastRow);

  // Current colours: foreground 0..31 (16 and up blink), background 0..7.
  void SetColours(int foreground, int background);

  // Blanks the window in the current colours; the cursor goes to the window's first row, column 1.
  void Clear();
  // Prints each byte as its glyph at the cursor in the current colours; the cursor moves right, past
  // column 80 to the next row. A line end takes the cursor to column 1 of the next row; either move on the
  // window's last row scrolls the window up one row.
  void Print(std::string_view text, bool lineEnd = false);

  // Counts every change of cells or cursor, so a front knows when it must repaint.
  std::uint64_t Version() const { return version_; }
  // Rows whose cells changed since the last call (bit r-1 for row r), for fronts that repaint by row.
  std::array<std::uint64_t, 2> TakeChangedRows();

 private:
  // The attribute byte of the current colours.
  std::uint8_t CurrentAttribute() const;
  void NextLine();
  // Stores up to `count` cells of `row` from `column` on (no further than the row's end): the characters of
  // `text`, or blanks where it is empty, in `attribute`; how many.
  std::size_t StoreRun(int row, int column, std::string_view text, std::size_t count, std::uint8_t attribute);

  void MarkRow(int row);
  void MarkOffset(std::size_t offset);

  std::array<std::uint8_t, kDisplayBytes> memory_;  // every byte laid down by the constructor

  int rows_;
  int cursorRow_ = 1, cursorColumn_ = 1;
  std::uint16_t cursorShape_ = 0x0607;
  bool cursorOn_ = false;
  int windowFirst_ = 1, windowLast_;
  int foreground_ = 7, background_ = 0;
  std::uint64_t version_ = 0;
  std::array<std::uint64_t, 2> changedRows_{};
};

}  // namespace tolvex::platform
