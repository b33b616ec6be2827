/*
 * Lays a number text out in a field shaped by a picture, and stores text in display memory cell by
 * cell. The formatter settles the cells at the right first, trailing sign and fraction, then lets
 * the integer digits, commas, dollar and sign run leftwards through Field until its cells are used
 * up. The number writer stores the field only when the formatter returns code 0, so a refused text
 * or picture leaves the display as it was.
 */
#include "screen/direct_video.h"

#include <cstddef>

namespace tolvex::screen {
namespace {

constexpr std::size_t kLongestText = 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Last 1-based position of `c` in the picture, 0 when absent.
std::size_t LastPosition(std::string_view picture, char c) {
  const auto at = picture.rfind(c);
  return at == std::string_view::npos ? 0 : at + 1;
}

// The field under construction: cells are placed from the right, and a character that finds no free
// cell marks the overflow in the first cell and completes the field.
class Field {
 public:
  Field(std::size_t width, char fill) : cells_(width, fill) {}

  void SetCell(std::size_t position, char c) { cells_[position - 1] = c; }
  // The next free cell, counted from 1; 0 when none is left.
  void FreeUpTo(std::size_t position) { next_ = position; }
  std::size_t NextFree() const { return next_; }
  bool Complete() const { return complete_; }

  // 123 through ## comes out as %3: the 1 finds no free cell, so the mark replaces the 2, and
  // whatever is placed later is ignored.
  void Place(char c) {
    if (complete_) return;
    if (next_ == 0) {
      cells_.front() = '%';
      complete_ = true;
      return;
    }
    cells_[next_ - 1] = c;
    --next_;
  }

  std::string Take() { return std::move(cells_); }

 private:
  std::string cells_;
  std::size_t next_ = 0;
  bool complete_ = false;
};

}  // namespace

void WriteAt(platform::TextScreen& screen, std::string_view text, std::int16_t page, std::int16_t row,
             std::int16_t column, std::int16_t attribute) {
  // The cast turns a negative page into a large number, so one comparison keeps the page within 0
  // to 3.
  if (static_cast<std::uint16_t>(page) > 3 || text.empty()) return;
  const auto cellAttribute = static_cast<std::uint8_t>(attribute & 0xFF);
  // Rows follow one another in display memory, so a text that runs past column 80 goes on in the next row.
  std::int64_t offset = (std::int64_t{row} - 1) * platform::kColumns * 2 + (std::int64_t{column} - 1) * 2 +
                        std::int64_t{page} * static_cast<std::int64_t>(platform::kPageBytes);
  for (char c : text) {
    // The offset moves on even past a skipped character: at row 1, column 0 of page 0 the first is
    // dropped and the second lands in the top left cell.
    if (offset >= 0) screen.StoreCell(static_cast<std::size_t>(offset), static_cast<std::uint8_t>(c), cellAttribute);
    offset += 2;
  }
}

NumberField FormatNumberField(std::string_view numberText, std::string_view picture, std::uint8_t fill) {
  if (numberText.empty() || numberText.size() > kLongestText) return {1, {}};
  std::string_view number = numberText;
  // The zero character has to go first, since a final point may stand just before it.
  if (number.back() == '\0') number.remove_suffix(1);
  if (!number.empty() && number.back() == '.') number.remove_suffix(1);
  if (picture.empty() || picture.size() > kLongestText) return {2, {}};

  const std::size_t width = picture.size();
  const bool grouping = LastPosition(picture, ',') != 0;
  const bool floatingDollar = picture.find("$$") != std::string_view::npos;
  const bool singleDollar = !floatingDollar && LastPosition(picture, '$') != 0;
  const bool leadingPlus = LastPosition(picture, '+') == 1;
  const std::size_t point = LastPosition(picture, '.');
  const bool negative = number.find('-') != std::string_view::npos;

  Field field(width, static_cast<char>(fill));
  std::size_t end = width;  // last cell left of any trailing sign
  const char trailing = picture.back();
  if (trailing == '-' || trailing == '+') {
    field.SetCell(width, negative ? '-' : (trailing == '+' ? '+' : ' '));
    --end;
  }

  const std::size_t numberPoint = number.find('.');
  const std::string_view integerPart = number.substr(0, numberPoint);
  std::size_t integerEnd = end;
  if (point != 0) {
    field.SetCell(point, '.');
    std::string_view fraction;
    if (numberPoint != std::string_view::npos) fraction = number.substr(numberPoint + 1);
    bool digitsLeft = true;
    // Digits beyond the picture are cut, not rounded, and missing ones become zeros: through #.##,
    // 1.239 gives 1.23 and 1.5 gives 1.50.
    for (std::size_t cell = point + 1, i = 0; cell <= end; ++cell, ++i) {
      if (digitsLeft && (i >= fraction.size() || !IsDigit(fraction[i]))) digitsLeft = false;
      field.SetCell(cell, digitsLeft ? fraction[i] : '0');
    }
    integerEnd = point - 1;
  }
  field.FreeUpTo(integerEnd);

  std::size_t digits = 0;
  for (std::size_t i = integerPart.size(); i > 0 && IsDigit(integerPart[i - 1]); --i) {
    // Commas follow the count of digits, not their place in the picture, and one goes in only when
    // a further digit comes: 1234 through #,### gives 1,234.
    if (grouping && digits > 0 && digits % 3 == 0) field.Place(',');
    field.Place(integerPart[i - 1]);
    ++digits;
  }
  if (digits == 0) field.Place('0');
  // Placed before the sign, the dollar ends up to its right: -5 through $$## gives one fill
  // character and then -$5.
  if (floatingDollar) field.Place('$');
  if (negative && trailing != '-') field.Place('-');
  else if (leadingPlus) field.Place('+');

  if (!field.Complete() && field.NextFree() > 0) {
    for (std::size_t cell = 1; cell <= field.NextFree(); ++cell) field.SetCell(cell, static_cast<char>(fill));
    // A single dollar needs a cell left over: 1234 through $### fills all four cells and shows no
    // dollar.
    if (singleDollar) field.SetCell(1, '$');
  }
  return {0, field.Take()};
}

void WriteNumberField(platform::TextScreen& screen, std::int16_t page, std::int16_t row, std::int16_t column,
                      std::int16_t attribute, std::int16_t fill, std::string_view numberText, std::string_view picture,
                      std::int16_t& ECode) {
  NumberField result = FormatNumberField(numberText, picture, static_cast<std::uint8_t>(fill));
  if (result.code != 0) {
    ECode = result.code;
    return;
  }
  WriteAt(screen, result.field, page, row, column, attribute);
  ECode = 0;
}

}  // namespace tolvex::screen
