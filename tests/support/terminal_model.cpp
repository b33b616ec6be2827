/*
 * Plays a terminal's part: takes the bytes sent to it and keeps the cells, cursor and pen they
 * lead to. Feed cuts the stream into control characters, escape sequences and glyphs, passing CSI
 * sequences to Control and glyphs to Print. Both work on the same cursor, pen and pending wrap, so
 * the result depends on the order of the bytes. Unknown input does not stop the model but adds to
 * a list of faults, which a test reads afterwards.
 */
#include "support/terminal_model.h"

#include <algorithm>
#include <cstdio>

namespace tolvex::testing {
namespace {

// An omitted number becomes -1, so that a caller can tell it from a 0 that was sent: "5;;7" gives
// 5, -1, 7. Empty text gives a single -1, so the result has at least one element and p[0] can be
// read without a check.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  int n = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      n = (n < 0 ? 0 : n * 10) + (c - '0');
    } else if (c == ';') {
      numbers.push_back(n);
      n = -1;
    }
  }
  numbers.push_back(n);
  return numbers;
}

int Or(int n, int otherwise) { return n < 0 ? otherwise : n; }

}  // namespace

std::string Shown(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    // Where char is signed, a byte such as 0xE2 would be negative and print with extra leading
    // digits.
    const auto c = static_cast<unsigned char>(byte);
    if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

TerminalModel::TerminalModel(Options options)
    : options_(options), cells_(static_cast<std::size_t>(options.rows * options.columns)) {}

// Row and column count from 1 and must lie on the screen; with 80 columns, row 2 column 1 is index
// 80.
TerminalModel::Cell& TerminalModel::CellAt(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * options_.columns + (column - 1))];
}

const TerminalModel::Cell& TerminalModel::At(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * options_.columns + (column - 1))];
}

// The columns are cut to the screen here, so callers may pass a range that runs past the edge. The
// row is used as it is. Of the pen only the background reaches the blank, never bold, underline or
// reverse.
void TerminalModel::Erase(int row, int fromColumn, int toColumn) {
  Cell blank;
  if (options_.backColourErase) blank.look.background = pen_.background;
  for (int c = std::max(fromColumn, 1); c <= std::min(toColumn, options_.columns); ++c) CellAt(row, c) = blank;
}

void TerminalModel::LineFeed() {
  // On the last row the cells and the cursor stay as they are; only the fault tells of the scroll.
  if (row_ >= options_.rows) {
    faults_.push_back("scrolled at row " + std::to_string(row_));
    return;
  }
  ++row_;
}

void TerminalModel::Print(std::string glyph) {
  // The wrap left by a glyph in the last column is carried out only now. On 80 columns the 80th
  // glyph leaves the cursor at column 80, and the 81st goes to column 1 of the next row. The
  // bottom right cell can thus be filled without a scroll.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 1;
    LineFeed();
  }
  Cell& cell = CellAt(row_, column_);
  cell.glyph = glyph;
  cell.look = pen_;
  // The glyph stays the byte that was sent, such as 'q'; this flag alone tells that it shows as a
  // line.
  cell.lineDrawing = shifted_ ? g1Graphics_ : g0Graphics_;
  last_ = std::move(glyph);
  if (column_ < options_.columns) {
    ++column_;
  } else if (options_.autoMargins && options_.newlineGlitch) {
    wrapPending_ = true;
  } else if (options_.autoMargins) {
    // Without the glitch the cursor wraps at once, so a glyph in the bottom right cell already
    // counts as a scroll. Without automatic margins neither branch runs, and the next glyph
    // overwrites the last column.
    column_ = 1;
    LineFeed();
  }
}

// Parameters take effect from left to right: "0;1;91" resets the pen, then sets bold and
// foreground 9. An omitted one counts as 0, so a bare ESC [ m resets. A colour of -1 is the
// terminal's default.
void TerminalModel::Sgr(const std::vector<int>& parameters) {
  for (const int raw : parameters) {
    const int p = Or(raw, 0);
    if (p == 0) pen_ = {};
    else if (p == 1) pen_.bold = true;
    else if (p == 4) pen_.underline = true;
    else if (p == 5) pen_.blink = true;
    else if (p == 7) pen_.reverse = true;
    else if (p == 22) pen_.bold = false;
    else if (p == 24) pen_.underline = false;
    else if (p == 25) pen_.blink = false;
    else if (p == 27) pen_.reverse = false;
    else if (p >= 30 && p <= 37) pen_.foreground = p - 30;
    else if (p == 39) pen_.foreground = -1;
    else if (p >= 40 && p <= 47) pen_.background = p - 40;
    else if (p == 49) pen_.background = -1;
    else if (p >= 90 && p <= 97) pen_.foreground = p - 90 + 8;
    else faults_.push_back("SGR " + std::to_string(p));
  }
}

void TerminalModel::Control(std::string_view body, char final, bool priv) {
  const std::vector<int> p = Parameters(body);
  // An omitted count means 1. For K and J it means 0, so they read p[0] themselves.
  const int n = Or(p[0], 1);
  if (priv) {
    if (final == 'c') return;  // the Linux console's cursor shape
    if (final != 'h' && final != 'l') faults_.push_back("CSI ? " + std::string(body) + final);
    // Setting mode 1049 blanks every cell but moves neither cursor nor pen; resetting it does not
    // bring the old cells back.
    for (const int mode : p) {
      if (mode == 25) cursorVisible_ = final == 'h';
      else if (mode == 1049 && final == 'h') std::fill(cells_.begin(), cells_.end(), Cell{});
    }
    return;
  }
  // A change of look between the 80th and 81st glyph must not lose the wrap, and REP prints on
  // from where the last glyph left off. Other sequences here drop it.
  if (final != 'm' && final != 'b') wrapPending_ = false;
  switch (final) {
    case 'm': Sgr(p); break;
    case 'H':
      // A position off the screen stops at its edge: 99;99 on 25 rows of 80 ends at row 25, column
      // 80. Without parameters the cursor goes home to 1, 1.
      row_ = std::clamp(Or(p[0], 1), 1, options_.rows);
      column_ = std::clamp(p.size() > 1 ? Or(p[1], 1) : 1, 1, options_.columns);
      break;
    case 'G': column_ = std::clamp(n, 1, options_.columns); break;
    case 'd': row_ = std::clamp(n, 1, options_.rows); break;
    case 'C': column_ = std::min(column_ + n, options_.columns); break;
    case 'D': column_ = std::max(column_ - n, 1); break;
    case 'B': row_ = std::min(row_ + n, options_.rows); break;
    case 'A': row_ = std::max(row_ - n, 1); break;
    // 0 erases from the cursor to the end of the row, 1 from the start up to and including the
    // cursor, 2 the whole row. The cursor stays.
    case 'K': Erase(row_, Or(p[0], 0) == 0 ? column_ : 1, Or(p[0], 0) == 1 ? column_ : options_.columns); break;
    case 'J':
      if (Or(p[0], 0) == 2) {
        for (int r = 1; r <= options_.rows; ++r) Erase(r, 1, options_.columns);
      } else {
        Erase(row_, column_, options_.columns);
        for (int r = row_ + 1; r <= options_.rows; ++r) Erase(r, 1, options_.columns);
      }
      break;
    // Erases n cells without moving the cursor; 5 at column 78 asks for column 82, and Erase stops
    // at 80.
    case 'X': Erase(row_, column_, column_ + n - 1); break;
    case 'b':
      if (last_.empty()) faults_.push_back("REP without a character");
      // Each copy moves the cursor and may wrap as if it had been sent, and takes the present pen,
      // not the one the character was first printed with.
      for (int i = 0; i < n; ++i) Print(last_);
      break;
    case 't': break;  // window operations (xterm's title stack)
    case 'h':
    case 'l': break;  // ANSI modes (tmux's 34h)
    case ']': break;  // the Linux console's bell settings
    default: faults_.push_back("CSI " + std::string(body) + final);
  }
}

void TerminalModel::Feed(std::string_view bytes) {
  // Input may be cut anywhere. After "ESC [ 3" the loop stops with those bytes kept, and a later
  // "1m" completes the sequence.
  pending_.append(bytes);
  std::size_t at = 0;
  while (at < pending_.size()) {
    // A view into pending_, which must therefore not change until the loop is done.
    const std::string_view rest = std::string_view(pending_).substr(at);
    const auto c = static_cast<unsigned char>(rest[0]);
    if (c == 0x1B) {
      if (rest.size() < 2) break;
      const char next = rest[1];
      if (next == '[') {
        std::size_t end = 2;
        while (end < rest.size() && static_cast<unsigned char>(rest[end]) < 0x40) ++end;
        // No final byte (0x40 or above) has come yet, so the whole sequence waits for the next
        // call.
        if (end >= rest.size()) break;
        // The '?' is left out of the body: ESC [ ? 25 l passes "25" with the final 'l'.
        const bool priv = rest.size() > 2 && rest[2] == '?';
        Control(rest.substr(priv ? 3 : 2, end - (priv ? 3 : 2)), rest[end], priv);
        at += end + 1;
        continue;
      }
      if (next == '(' || next == ')') {
        if (rest.size() < 3) break;
        (next == '(' ? g0Graphics_ : g1Graphics_) = rest[2] == '0';
        at += 3;
        continue;
      }
      if (next == '=' || next == '>') {
        at += 2;
        continue;
      }
      if (next == 'M') {
        wrapPending_ = false;
        if (row_ > 1) --row_;
        at += 2;
        continue;
      }
      faults_.push_back("ESC " + Shown(rest.substr(1, 1)));
      at += 2;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case '\r':
          column_ = 1;
          wrapPending_ = false;
          break;
        // The column is kept; only a carriage return goes back to column 1.
        case '\n':
          wrapPending_ = false;
          LineFeed();
          break;
        case '\b':
          wrapPending_ = false;
          column_ = std::max(column_ - 1, 1);
          break;
        case 0x0E: shifted_ = true; break;
        case 0x0F: shifted_ = false; break;
        case 0x07: break;
        default: faults_.push_back("control " + Shown(rest.substr(0, 1)));
      }
      ++at;
      continue;
    }
    // The first byte of a UTF-8 character tells its length: 0xE2 starts one of three bytes, which
    // fill one cell. Without UTF-8 each byte is a glyph of its own.
    std::size_t length = 1;
    if (options_.utf8 && c >= 0xC0) length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (rest.size() < length) break;
    Print(std::string(rest.substr(0, length)));
    at += length;
  }
  // Only what was handled goes; an unfinished sequence or character stays at the front.
  pending_.erase(0, at);
}

}  // namespace tolvex::testing
