/*
 * Replays what a program sends against the strings of a terminal profile and keeps the cells, the
 * cursor and a list of faults. The constructor turns the profile into a table of strings with
 * actions, which Feed searches as it walks the bytes. A match goes to Apply, an unmatched control
 * becomes a fault, and the rest goes to Print glyph by glyph. Apply and Print share the cursor,
 * the line drawing switch and the pending wrap, so the effect of a byte depends on what came
 * before it.
 */
#include "support/described_terminal.h"

#include "support/terminal_model.h"

#include <algorithm>

namespace tolvex::testing {
namespace {

// A stray continuation byte such as 0x80 counts as 1, so Feed moves on whatever it meets.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

DescribedTerminal::DescribedTerminal(const platform::TerminalProfile& profile, int columns, int rows, bool utf8)
    : profile_(profile),
      columns_(columns),
      rows_(rows),
      utf8_(utf8),
      glyphs_(static_cast<std::size_t>(columns * rows), " "),
      drawn_(static_cast<std::size_t>(columns * rows), false) {
  using A = Action;
  const platform::TerminalProfile& p = profile;
  // Equal strings keep their naming order through the stable sort, so a string named here hides
  // the same one named below.
  for (const std::string* ignored :
       {&p.enterScreen, &p.leaveScreen, &p.keypadOn, &p.keypadOff, &p.hideCursor, &p.showCursor, &p.enableLineDrawing,
        &p.bell, &p.flash, &p.reset, &p.bold, &p.blink, &p.reverse, &p.underline})
    Name(*ignored, A::Ignore);
  Name(p.clearScreen, A::Clear);
  Name(p.eraseLine, A::EraseLine);
  Name(p.eraseBelow, A::EraseBelow);
  Name(p.carriageReturn, A::Return);
  Name(p.down, A::Down);
  Name(p.up, A::Up);
  Name(p.left, A::Left);
  Name(p.right, A::Right);
  Name(p.lineDrawingOn, A::DrawOn);
  Name(p.lineDrawingOff, A::DrawOff);
  for (int colour = 0; colour < 16; ++colour) {
    if (p.foreground) Name(p.foreground(colour), A::Ignore);
    if (p.background) Name(p.background(colour), A::Ignore);
  }
  // The profile counts cells from 0, this class from 1: place(0, 0) is named as row 1, column 1.
  if (p.place)
    for (int row = 1; row <= rows; ++row)
      for (int column = 1; column <= columns; ++column) Name(p.place(row - 1, column - 1), A::Place, row, column);
  // The longest first, so that a string is never taken for a shorter one it begins with.
  std::stable_sort(named_.begin(), named_.end(),
                   [](const Named& a, const Named& b) { return a.text.size() > b.text.size(); });
  // Indexed only after the sort, which changes the positions; each list so stays longest first.
  for (std::size_t i = 0; i < named_.size(); ++i)
    byFirstByte_[static_cast<unsigned char>(named_[i].text[0])].push_back(i);
}

// An empty string is dropped: filed under byte 0, it would match there with length 0 and Feed
// would never advance.
void DescribedTerminal::Name(const std::string& text, Action action, int row, int column) {
  if (!text.empty()) named_.push_back({text, action, row, column});
}

const std::string& DescribedTerminal::Glyph(int row, int column) const {
  return glyphs_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

bool DescribedTerminal::LineDrawing(int row, int column) const {
  return drawn_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

void DescribedTerminal::Blank(int row, int fromColumn) {
  for (int c = fromColumn; c <= columns_; ++c) {
    glyphs_[static_cast<std::size_t>((row - 1) * columns_ + c - 1)] = " ";
    drawn_[static_cast<std::size_t>((row - 1) * columns_ + c - 1)] = false;
  }
}

void DescribedTerminal::Apply(const Named& named) {
  using A = Action;
  // With column 80 of 80 just filled, a carriage return cancels the wrap and the next glyph lands
  // in column 1 of the same row.
  if (named.action != A::Ignore && named.action != A::DrawOn && named.action != A::DrawOff) wrapPending_ = false;
  switch (named.action) {
    case A::Ignore: break;
    case A::Place:
      row_ = named.row;
      column_ = named.column;
      break;
    case A::Clear:
      for (int r = 1; r <= rows_; ++r) Blank(r, 1);
      row_ = column_ = 1;
      break;
    case A::EraseLine: Blank(row_, column_); break;
    case A::EraseBelow:
      Blank(row_, column_);
      for (int r = row_ + 1; r <= rows_; ++r) Blank(r, 1);
      break;
    case A::Return: column_ = 1; break;
    case A::Down:
      if (row_ == rows_) faults_.push_back("scrolled at the last row");
      else ++row_;
      break;
    case A::Up: row_ = std::max(row_ - 1, 1); break;
    case A::Left: column_ = std::max(column_ - 1, 1); break;
    case A::Right: column_ = std::min(column_ + 1, columns_); break;
    case A::DrawOn: lineDrawing_ = true; break;
    case A::DrawOff: lineDrawing_ = false; break;
  }
}

void DescribedTerminal::Print(std::string glyph) {
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 1;
    // The cells are not moved up: the glyph is dropped and the fault tells of it.
    if (row_ == rows_) {
      faults_.push_back("scrolled by a wrap at the last row");
      return;
    }
    ++row_;
  }
  const auto at = static_cast<std::size_t>((row_ - 1) * columns_ + column_ - 1);
  glyphs_[at] = std::move(glyph);
  drawn_[at] = lineDrawing_;
  // At the last column the wrap waits for the next glyph, happens at once or, without autoMargins,
  // never comes, and the next glyph overwrites the cell.
  if (column_ < columns_) {
    ++column_;
  } else if (profile_.autoMargins && profile_.newlineGlitch) {
    wrapPending_ = true;
  } else if (profile_.autoMargins) {
    column_ = 1;
    if (row_ == rows_) faults_.push_back("scrolled by writing the last cell");
    else ++row_;
  }
}

void DescribedTerminal::Feed(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    const auto& candidates = byFirstByte_[c];
    // A string cut off by the end of the bytes does not match, and nothing is carried over to the
    // next call, so each must arrive whole.
    const auto found = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t i) {
      return bytes.substr(at, named_[i].text.size()) == named_[i].text;
    });
    if (found != candidates.end()) {
      Apply(named_[*found]);
      at += named_[*found].text.size();
      continue;
    }
    if (c < 0x20 || c == 0x7F || (!utf8_ && c >= 0x80 && c < 0xA0)) {
      // Only this byte is skipped: the rest of an unknown escape sequence is then read as if it
      // were text.
      faults_.push_back("unnamed control at byte " + std::to_string(at) + ": " + Shown(bytes.substr(at, 12)));
      ++at;
      continue;
    }
    const std::size_t length = utf8_ ? std::min(Utf8Length(c), bytes.size() - at) : 1;
    Print(std::string(bytes.substr(at, length)));
    at += length;
  }
}

}  // namespace tolvex::testing
