/*
 * Turns a screen of character and attribute bytes into terminal output, passing over cells the
 * terminal already shows. Render collects the changed rows, clears first when the terminal's
 * content is unknown, and has RenderAll draw them row by row or, through RenderPass, look by look;
 * both ways end in RenderRow and DrawCells, which weigh moving, rewriting, erasing and repeating
 * by their bytes. shown_ records the cells sent and pen_ the cursor, look and line-drawing state,
 * so both must follow every byte put out. Output from elsewhere makes them wrong until Forget is
 * called.
 */
#include "platform/terminal/screen_renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/terminal_sequences.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::platform {
namespace {

using sequences::AppendCsi;
using sequences::CsiCost;

// Two bytes a cell, the character and then its attribute, for the full kColumns even when the view
// is narrower.
constexpr std::size_t kRowBytes = kColumns * 2;
// A frame with at least this many changed rows is also tried look by look.
constexpr std::size_t kRowsForPasses = 4;
// A blank tail shorter than this is written, not erased.
constexpr int kShortestErasedTail = 4;

// The VT100 line-drawing character for a box glyph's shape.
char Vt100Of(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::HLine: return 'q';
    case LineGlyph::VLine: return 'x';
    case LineGlyph::ULCorner: return 'l';
    case LineGlyph::URCorner: return 'k';
    case LineGlyph::LLCorner: return 'm';
    case LineGlyph::LRCorner: return 'j';
    case LineGlyph::LTee: return 't';
    case LineGlyph::RTee: return 'u';
    case LineGlyph::TTee: return 'w';
    case LineGlyph::BTee: return 'v';
    case LineGlyph::Plus: return 'n';
    case LineGlyph::CkBoard: return 'a';
    case LineGlyph::Block: return '0';
    case LineGlyph::None: break;
  }
  return 0;
}

}  // namespace

// Packs a look into one integer so that looks compare in one step. Colours are stored plus one,
// which makes -1, the terminal's own colour, a zero: foreground 7 on background 1 in bold is 8 | 2
// << 5 | 512 = 584.
ScreenRenderer::Key ScreenRenderer::KeyOf(const CellLook& look) {
  return static_cast<Key>(look.foreground + 1) | static_cast<Key>(look.background + 1) << 5 |
         (look.bold ? 1u << 9 : 0u) | (look.blink ? 1u << 10 : 0u) | (look.reverse ? kReverse : 0u) |
         (look.underline ? kUnderline : 0u);
}

CellLook ScreenRenderer::LookOfKey(Key key) {
  CellLook look;
  // Undoes the plus one of KeyOf: 584 & 0x1F is 8, which gives foreground 7 again.
  look.foreground = static_cast<int>(key & 0x1F) - 1;
  look.background = static_cast<int>((key & kBackgroundBits) >> 5) - 1;
  look.bold = (key & (1u << 9)) != 0;
  look.blink = (key & (1u << 10)) != 0;
  look.reverse = (key & kReverse) != 0;
  look.underline = (key & kUnderline) != 0;
  return look;
}

ScreenRenderer::ScreenRenderer(const TerminalProfile& profile, DisplayKind display, bool utf8)
    : profile_(profile), display_(display), utf8_(utf8) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    keys_[byte] = KeyOf(LookOf(byte, display));
    std::uint32_t glyph = 0;
    if (utf8) {
      glyph = text::Cp437ToUnicode(byte);
    } else if (const char vt100 = Vt100Of(LineGlyphOf(byte));
               vt100 != 0 && !profile.lineDrawingOn.empty() &&
               profile.lineDrawing[static_cast<std::size_t>(vt100)] != 0) {
      glyph = static_cast<unsigned char>(profile.lineDrawing[static_cast<std::size_t>(vt100)]) | kLineDrawing;
    } else {
      glyph = static_cast<unsigned char>(text::AsciiFallback(byte));
    }
    glyphs_[byte] = glyph;
    // The flag marks which character set the glyph belongs to and is no part of what is sent, so
    // it is taken off before encoding.
    const char32_t character = glyph & ~kLineDrawing;
    const std::string bytes = utf8 ? text::Utf8(character) : std::string(1, static_cast<char>(character));
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 4), encoded_[byte].bytes.begin());
    encoded_[byte].length = static_cast<std::uint8_t>(bytes.size());
  }
}

// Leaves shown_ as it is: with cleared_ false the next Render resets it, clears the terminal and
// draws every row. The unknown cursor state makes that frame send the show or hide string again.
void ScreenRenderer::Forget(TerminalSize terminal) {
  terminal_ = terminal;
  cleared_ = false;
  pen_ = Pen{};
  cursorVisible_ = Tri::Unknown;
}

ScreenRenderer::Wanted ScreenRenderer::WantedOf(std::uint8_t code, std::uint8_t attribute) const {
  Wanted wanted;
  wanted.code = code;
  wanted.glyph = glyphs_[code];
  wanted.key = keys_[attribute];
  wanted.lineDrawing = (wanted.glyph & kLineDrawing) != 0;
  // Without reverse or underline, nothing of a space shows but its background, so such a cell may
  // be drawn in any look that shares it. The savings in LookFor, Clear and the erasing code rest
  // on this.
  wanted.plainBlank = wanted.glyph == ' ' && (wanted.key & (kReverse | kUnderline)) == 0;
  return wanted;
}

// Erasing leaves the terminal's own background (negative here) on any terminal, but a chosen
// colour only where the terminal erases with the colour in force.
bool ScreenRenderer::Erasable(int background) const { return background < 0 || profile_.backColourErase; }

void ScreenRenderer::PutGlyph(const Wanted& wanted, std::string& out) const {
  const Encoded& encoded = encoded_[wanted.code];
  out.append(encoded.bytes.data(), encoded.length);
}

// Chooses the look to draw a cell in; columns count from 1, the row array from 0. A cell that is
// no plain blank has no choice. A blank stays with the pen's look if that fits, which costs
// nothing.
ScreenRenderer::Key ScreenRenderer::LookFor(const Pen& pen, const Row& row, int column, int width) const {
  const Wanted& wanted = row[static_cast<std::size_t>(column - 1)];
  if (!wanted.plainBlank) return wanted.key;
  if (pen.lookKnown && Fits(pen.key, wanted)) return pen.key;
  // Only the background of a plain blank shows: it takes the look of what follows it where that has the
  // same background, so that one change serves both; otherwise it keeps whatever else is in force.
  for (int c = column + 1; c <= width; ++c) {
    const Wanted& next = row[static_cast<std::size_t>(c - 1)];
    if (next.plainBlank) continue;
    if (Fits(next.key, wanted)) return next.key;
    break;
  }
  if (!pen.lookKnown) return wanted.key;
  // Swaps just the background and removes reverse and underline, which would show on a blank. With
  // the pen at foreground 7 on 1 (8 | 64 = 72) and a blank on 4 (5 << 5 = 160), the result is 168,
  // foreground 7 on 4.
  const Key key = (pen.key & ~(kBackgroundBits | kReverse | kUnderline)) | (wanted.key & kBackgroundBits);
  if (wanted.Background() < 0 && (pen.key & 0x1F) != 0) return wanted.key;  // no reset just for a blank
  return key;
}

// Sends the clear and makes shown_ and the pen match it. It needs every row in work.wanted, as it
// counts the blanks there to choose the background.
void ScreenRenderer::Clear(const Work& work, Pen& pen, std::string& out) {
  // Erased to the background most of the blanks want, where the terminal keeps it when erasing and the
  // view is the whole terminal; otherwise to the terminal's own.
  std::array<int, 9> blanks{};  // by background, -1 to 7
  for (const Row& row : work.wanted)
    for (const Wanted& w : row)
      if (w.plainBlank) ++blanks[static_cast<std::size_t>(w.Background() + 1)];
  const auto most = std::max_element(blanks.begin(), blanks.end());
  // Slot 0 counts the terminal's own background, hence the minus one. On a tie max_element gives
  // the first slot, so the lower background wins.
  int background = static_cast<int>(most - blanks.begin()) - 1;
  const bool whole = view_.rows == terminal_.rows && view_.columns == terminal_.columns;
  // In a view smaller than the terminal a coloured clear would also paint the area around it.
  if (background >= 0 && !(profile_.backColourErase && whole)) background = -1;

  Key key = KeyOf(CellLook{});
  if (background >= 0) {
    // The look of the first cell drawn in that background, so that drawing can start without a change.
    key = (key & ~kBackgroundBits) | static_cast<Key>(background + 1) << 5;
    bool found = false;
    for (const Row& row : work.wanted) {
      for (const Wanted& w : row)
        if (!w.plainBlank && w.Background() == background && (w.key & (kReverse | kUnderline)) == 0) {
          key = w.key;
          found = true;
          break;
        }
      if (found) break;
    }
  }
  std::string clear = profile_.clearScreen;
  // Moving home and erasing below replaces a missing or long clear string: with an eraseBelow of 3
  // bytes, a clear string of 7 or more gives way, one of 6 is kept.
  if (!profile_.eraseBelow.empty() && (clear.empty() || clear.size() > 3 + profile_.eraseBelow.size())) {
    clear.clear();
    MoveTo(Pen{}, 1, 1, clear);
    clear += profile_.eraseBelow;
  }
  if (clear.empty()) return;  // nothing erases: every cell is drawn
  // The look must be set before the erase, which fills with the background then in force.
  SetLook(pen, key, out);
  out += clear;
  pen.placed = true;
  pen.wrapPending = false;
  pen.row = pen.column = 1;
  Shown blank;
  blank.glyph = ' ';
  blank.key = KeyOf(CellLook{}) & ~kBackgroundBits;
  blank.key |= static_cast<Key>(background + 1) << 5;
  for (ShownRow& row : shown_) row.fill(blank);
}

// Draws the selected changed cells of one row. Where the tail may be erased, both ways are played
// through on copies of the pen and the shown row, and the shorter output is kept together with its
// copies, so the records always match what was sent.
void ScreenRenderer::RenderRow(const Row& row, int rowNumber, ShownRow& shown, Pen& pen, std::string& out,
                               Selection selected, const Skipped* skipped) const {
  const int width = view_.columns;
  const auto at = [](int column) { return static_cast<std::size_t>(column - 1); };
  // The row's blank tail, erased to its end where the terminal keeps the background and nothing of the
  // terminal lies beyond the view: tried, and taken when it costs less than drawing its cells.
  int tail = 0;
  const Wanted& last = row[at(width)];
  if (!profile_.eraseLine.empty() && last.plainBlank && Erasable(last.Background()) &&
      (last.Background() < 0 || width == terminal_.columns)) {
    int start = width;
    while (start > 1 && row[at(start - 1)].plainBlank && Fits(last.key, row[at(start - 1)])) --start;
    // The tail starts at the first changed cell of the blank run, not at the run's start. If that
    // cell belongs to another pass, -1 rules erasing out for this one. At width 80, a first change
    // at column 77 leaves 4 cells and may be erased; at 78 just 3, which are drawn.
    for (int c = start; c <= width && tail == 0; ++c)
      if (!Same(shown[at(c)], row[at(c)])) tail = selected(c) ? c : -1;
    if (tail < 0 || (tail > 0 && width - tail + 1 < kShortestErasedTail)) tail = 0;
  }
  if (tail > 0 && skipped != nullptr)
    for (int c = tail; c <= width; ++c)
      if ((*skipped)[at(c)]) tail = 0;
  if (tail == 0) {
    DrawCells(row, rowNumber, shown, pen, out, selected, width, skipped);
    return;
  }
  Pen erasedPen = pen;
  ShownRow erasedShown = shown;
  std::string erased;
  DrawCells(row, rowNumber, erasedShown, erasedPen, erased, selected, tail - 1, skipped);
  Go(erasedPen, rowNumber, tail, erased);
  SetLook(erasedPen, LookFor(erasedPen, row, tail, width), erased);
  erased += profile_.eraseLine;
  // Erasing covers the whole tail whatever pass its cells belong to, so all of them are recorded;
  // a later pass then finds them already shown. The pen stays at the tail's start, as erasing a
  // line does not move the cursor.
  for (int c = tail; c <= width; ++c) erasedShown[at(c)] = Shown{' ', erasedPen.key};
  Pen drawnPen = pen;
  ShownRow drawnShown = shown;
  std::string drawn;
  DrawCells(row, rowNumber, drawnShown, drawnPen, drawn, selected, width, skipped);
  const bool erase = erased.size() <= drawn.size();
  out += erase ? erased : drawn;
  pen = erase ? erasedPen : drawnPen;
  shown = erase ? erasedShown : drawnShown;
}

// Draws the changed cells from column 1 to `end` that are selected and not skipped. Each step
// keeps `shown` and `pen` in line with `out`, since the next cell's choice of move and look is
// made from them.
void ScreenRenderer::DrawCells(const Row& row, int rowNumber, ShownRow& shown, Pen& pen, std::string& out,
                               Selection selected, int end, const Skipped* skipped) const {
  const int width = view_.columns;
  const auto at = [](int column) { return static_cast<std::size_t>(column - 1); };
  // Whether the glyph can be sent without switching the line-drawing set. A blank looks the same
  // in both sets, so it needs no switch once the state is known.
  const auto drawingAsIs = [&](const Pen& p, const Wanted& g) {
    return utf8_ || (g.plainBlank && p.lineDrawing != Tri::Unknown) ||
           (g.lineDrawing ? p.lineDrawing == Tri::On : p.lineDrawing == Tri::Off);
  };
  const bool lastCellScrolls =
      profile_.autoMargins && !profile_.newlineGlitch && rowNumber == terminal_.rows && end >= terminal_.columns;
  for (int column = 1; column <= end; ++column) {
    const Wanted& w = row[at(column)];
    if (!selected(column) || Same(shown[at(column)], w) || (skipped != nullptr && (*skipped)[at(column)])) continue;
    // Where the last cell would scroll the terminal, it is left alone.
    if (lastCellScrolls && column == terminal_.columns) continue;
    const Key look = LookFor(pen, row, column, width);
    // After a glyph in the last column the cursor holds there until the next glyph wraps it. That
    // saves a move, but only if the glyph is the very next thing sent, so neither the look nor the
    // character set may need changing.
    if (pen.wrapPending && profile_.autoMargins && profile_.newlineGlitch && pen.row + 1 == rowNumber && column == 1 &&
        pen.lookKnown && pen.key == look && drawingAsIs(pen, w)) {
      // The glyph itself wraps to the next row.
      pen.wrapPending = false;
      pen.row = rowNumber;
      pen.column = 1;
    } else if (!(pen.placed && !pen.wrapPending && pen.row == rowNumber && pen.column == column)) {
      // Drawing the cells between again can be cheaper than moving over them.
      bool again = pen.placed && !pen.wrapPending && pen.row == rowNumber && pen.column < column &&
                   column - pen.column <= 8 && pen.lookKnown &&
                   (profile_.moveInStandout || (pen.key & (kReverse | kUnderline)) == 0);
      std::size_t bytes = 0;
      if (again) {
        std::string move;
        MoveTo(pen, rowNumber, column, move);
        // Every cell between must already be shown, fit the pen's look and need no switch, and
        // together they must take fewer bytes than the move. Against a move of 4 bytes, three
        // one-byte glyphs are sent again and four are not.
        for (int c = pen.column; again && c < column; ++c) {
          const Wanted& g = row[at(c)];
          bytes += GlyphBytes(g);
          again = Same(shown[at(c)], g) && Fits(pen.key, g) && drawingAsIs(pen, g) && bytes < move.size();
        }
      }
      if (again) {
        for (int c = pen.column; c < column; ++c) PutGlyph(row[at(c)], out);
        pen.column = column;
      } else {
        Go(pen, rowNumber, column, out);
      }
    }
    // A long run of blanks: erased in place where the terminal keeps their background.
    if (w.plainBlank && profile_.ansiEraseCharacters && Erasable(w.Background())) {
      int lastChanged = column;
      // The run goes on over unchanged blanks but is cut back to the last changed one, so nothing
      // is erased past the final change.
      for (int c = column; c <= end && row[at(c)].plainBlank && Fits(w.key, row[at(c)]); ++c)
        if (!Same(shown[at(c)], row[at(c)])) lastChanged = c;
      const int count = lastChanged - column + 1;
      // Erasing leaves the cursor where it was, so a move may still be needed afterwards, and the
      // margin of 5 allows for more than the sequence itself. If that costs 5 bytes, 11 cells are
      // erased and 10 are drawn.
      if (count > CsiCost(count) + 5) {
        SetLook(pen, look, out);
        AppendCsi(out, count, 'X');
        for (int c = column; c <= lastChanged; ++c) shown[at(c)] = Shown{' ', pen.key};
        column = lastChanged;
        continue;
      }
    }
    SetLook(pen, look, out);
    if (!(w.plainBlank && pen.lineDrawing != Tri::Unknown)) SetLineDrawing(pen, w.lineDrawing, out);
    PutGlyph(w, out);
    // Records the pen's look and not the wanted one, since a blank may have been drawn in another
    // look that has its background.
    shown[at(column)] = Shown{w.glyph, pen.key};
    Advance(pen);
    // The same character again and again: repeated by the terminal (plain characters only, as some
    // terminals repeat no other).
    if (profile_.ansiRepeat && w.glyph < 0x80 && !pen.wrapPending) {
      int lastChanged = column;
      // A changed cell of another pass ends the run, while one already right may be overwritten
      // with the same. The first glyph is already out, so `count` is what follows it: if the
      // sequence costs 4 bytes, 5 further cells are repeated and 4 are written.
      for (int c = column + 1; c <= end && row[at(c)].glyph == w.glyph && Fits(pen.key, row[at(c)]) &&
                               (selected(c) || Same(shown[at(c)], row[at(c)]));
           ++c)
        if (!Same(shown[at(c)], row[at(c)])) lastChanged = c;
      const int count = lastChanged - column;
      if (count > 0 && CsiCost(count) < count) {
        AppendCsi(out, count, 'b');
        for (int c = column + 1; c <= lastChanged; ++c) {
          shown[at(c)] = Shown{w.glyph, pen.key};
          Advance(pen);
        }
        column = lastChanged;
      }
    }
  }
}

// Draws the cells of one look. Cells that stand alone in their row but line up downwards, as in a
// vertical frame line, are held back from the rows and drawn afterwards column by column, each
// move then leading to the row just below.
void ScreenRenderer::RenderPass(Work& work, Pen& pen, std::string& out, std::uint8_t index) const {
  const auto width = static_cast<std::size_t>(view_.columns);
  const std::size_t rows = work.rows.size();
  // The rows this pass draws in, and the cells of it that stand alone in their row.
  std::vector<Skipped>& alone = work.alone;
  std::vector<bool>& touched = work.touched;
  alone.assign(rows, Skipped{});
  touched.assign(rows, false);
  Skipped aloneInColumn{};
  for (std::size_t i = 0; i < rows; ++i) {
    const Passes& passOf = work.passOf[i];
    // The mask only saves scanning rows without this pass; passOf decides cell by cell. Passes
    // from 64 on have no bit of their own and scan every row.
    if (index < 64 && (work.passesIn[i] >> index & 1) == 0) continue;
    for (std::size_t c = 0; c < width; ++c) {
      if (passOf[c] != index) continue;
      touched[i] = true;
      alone[i][c] = !work.wanted[i][c].plainBlank && (c == 0 || passOf[c - 1] != index) &&
                    (c + 1 == width || passOf[c + 1] != index);
      aloneInColumn[c] = aloneInColumn[c] || alone[i][c];
    }
  }
  // Runs of at least three such cells, one under another.
  std::vector<Skipped>& vertical = work.vertical;
  vertical.assign(rows, Skipped{});

  bool any = false;
  for (std::size_t c = 0; c < width; ++c) {
    if (!aloneInColumn[c]) continue;
    std::size_t start = 0;

    // Runs one step past the last row so that a run reaching the bottom is closed too.
    for (std::size_t i = 0; i <= rows; ++i) {
      const bool continues = i < rows && alone[i][c] && (i == start || work.rows[i] == work.rows[i - 1] + 1);
      if (continues) continue;
      if (i - start >= 3) {
        for (std::size_t k = start; k < i; ++k) vertical[k][c] = true;
        any = true;
      }
      // A gap between screen rows ends a run, yet the cell after the gap may begin the next. With
      // lone cells in rows 3, 4, 6, 7 and 8, the run of two is dropped at i = 2, start becomes 2,
      // and at i = 5 the three cells of rows 6 to 8 are marked.
      start = i < rows && alone[i][c] ? i : i + 1;
    }
  }
  for (std::size_t i = 0; i < rows; ++i)
    if (touched[i])
      RenderRow(work.wanted[i], work.rows[i], *work.shown[i], pen, out, Selection{&work.passOf[i], index},
                any ? &vertical[i] : nullptr);
  if (!any) return;
  for (std::size_t c = 0; c < width; ++c)
    for (std::size_t i = 0; i < rows; ++i)
      if (vertical[i][c]) {
        // Skipping all columns but this one makes DrawCells put out a single cell.
        Skipped others{};
        others.fill(true);
        others[c] = false;
        DrawCells(work.wanted[i], work.rows[i], *work.shown[i], pen, out, Selection{&work.passOf[i], index},
                  static_cast<int>(c + 1), &others);
      }
}

void ScreenRenderer::RenderAll(Work& work, Pen& pen, std::string& out, const std::vector<Key>* passes) const {
  if (passes == nullptr) {
    for (std::size_t i = 0; i < work.rows.size(); ++i)
      RenderRow(work.wanted[i], work.rows[i], *work.shown[i], pen, out, Selection{});
    return;
  }
  // Each cell in the first pass that draws it: its look's, or for a blank the first with its background.
  const std::size_t width = static_cast<std::size_t>(view_.columns);
  // One pass more than there are looks: it takes the blanks whose background none of the looks
  // has.
  const auto last = static_cast<std::uint8_t>(passes->size());
  work.passOf.assign(work.rows.size(), Passes{});
  work.passesIn.assign(work.rows.size(), 0);
  for (std::size_t i = 0; i < work.rows.size(); ++i) {
    Passes& passOf = work.passOf[i];
    passOf.fill(kNoPass);
    for (std::size_t c = 0; c < width; ++c) {
      const Wanted& w = work.wanted[i][c];
      if (Same((*work.shown[i])[c], w)) continue;
      std::uint8_t index = last;
      for (std::uint8_t p = 0; p < last; ++p)
        if (w.plainBlank ? Fits((*passes)[p], w) : (*passes)[p] == w.key) {
          index = p;
          break;
        }
      passOf[c] = index;
      // An index past 63 sets all bits, so no pass can miss the row: the earlier ones scan it
      // without finding cells of their own.
      work.passesIn[i] |= index < 64 ? std::uint64_t{1} << index : ~std::uint64_t{0};
    }
  }

  for (std::uint8_t p = 0; p <= last; ++p) RenderPass(work, pen, out, p);
}

// Brings the terminal from the last frame to this one. The view is cut to what the screen and the
// terminal have, and a changed view starts over with a clear, as the records are laid out by its
// rows.
void ScreenRenderer::Render(const TextScreen& screen, View view, std::string& out) {
  view.rows = std::min({view.rows, screen.Rows(), terminal_.rows});
  view.columns = std::min({view.columns, kColumns, terminal_.columns});
  if (view != view_) cleared_ = false;
  view_ = view;
  const auto rows = static_cast<std::size_t>(view.rows);
  const auto columns = static_cast<std::size_t>(view.columns);
  if (!cleared_) {
    shown_.assign(rows, ShownRow{});
    drawnBytes_.assign(rows * kRowBytes, 0);
    drawn_.assign(rows, false);
  }

  // The rows whose cells are not what the terminal shows.
  Work work;
  work.rows.reserve(rows);
  work.wanted.reserve(rows);
  work.shown.reserve(rows);
  const auto memory = screen.Memory();
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* cells = memory.data() + r * kRowBytes;
    // The quick test on raw bytes counts only for rows that were fully shown last time; a row with
    // a cell left undrawn is looked at again although its bytes are the same.
    if (drawn_[r] && std::memcmp(cells, &drawnBytes_[r * kRowBytes], kRowBytes) == 0) continue;
    work.rows.push_back(static_cast<int>(r + 1));
    Row& row = work.wanted.emplace_back();
    for (std::size_t c = 0; c < columns; ++c) row[c] = WantedOf(cells[c * 2], cells[c * 2 + 1]);
  }
  if (!cleared_) {
    // Comes after the rows are collected, because the background is chosen from them, and before
    // the cells are compared, because the clear may already have made many blanks right.
    Clear(work, pen_, out);
    cleared_ = true;
  }
  for (const int r : work.rows) work.shown.push_back(&shown_[static_cast<std::size_t>(r - 1)]);

  // A frame that changes much is drawn look by look (the most frequent first) where most of what changes
  // is not blank (the blanks are mostly erased already), row by row otherwise (every blank is drawn, and
  // rows drawn whole wrap from one to the next without a move).
  std::array<int, 256> byAttribute{};
  int blanks = 0, others = 0;
  if (work.rows.size() >= kRowsForPasses) {
    for (std::size_t i = 0; i < work.rows.size(); ++i) {
      const std::uint8_t* cells = memory.data() + static_cast<std::size_t>(work.rows[i] - 1) * kRowBytes;
      for (std::size_t c = 0; c < columns; ++c) {
        const Wanted& w = work.wanted[i][c];
        if (Same((*work.shown[i])[c], w)) continue;
        if (w.plainBlank) {
          ++blanks;
        } else {
          ++others;
          ++byAttribute[cells[c * 2 + 1]];
        }
      }
    }
  }
  if (work.rows.size() >= kRowsForPasses && others >= blanks) {
    std::vector<std::pair<int, Key>> looks;
    for (std::size_t a = 0; a < byAttribute.size(); ++a) {
      if (byAttribute[a] == 0) continue;
      // Different attributes can have the same look on this display; their counts are joined so
      // that each look gets one pass.
      const auto found = std::find_if(looks.begin(), looks.end(), [&](const auto& l) { return l.second == keys_[a]; });
      if (found != looks.end()) found->first += byAttribute[a];
      else looks.emplace_back(byAttribute[a], keys_[a]);
    }
    // RenderAll gives a blank to the first pass that fits, so the most frequent look with its
    // background draws it. Equal counts stay in attribute order, which keeps the output the same
    // from run to run.
    std::stable_sort(looks.begin(), looks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Key> passes;
    for (const auto& look : looks) passes.push_back(look.second);
    RenderAll(work, pen_, out, &passes);
  } else {
    RenderAll(work, pen_, out, nullptr);
  }
  for (std::size_t i = 0; i < work.rows.size(); ++i) {
    const auto r = static_cast<std::size_t>(work.rows[i] - 1);
    std::memcpy(&drawnBytes_[r * kRowBytes], memory.data() + r * kRowBytes, kRowBytes);
    bool all = true;
    for (std::size_t c = 0; c < columns && all; ++c) all = Same(shown_[r][c], work.wanted[i][c]);
    // False when a cell could not be drawn, such as a last cell that would scroll the terminal, so
    // the next frame tries the row again.
    drawn_[r] = all;
  }

  const bool seen = screen.CursorSeen() && screen.CursorRow() >= 1 && screen.CursorRow() <= view.rows &&
                    screen.CursorColumn() >= 1 && screen.CursorColumn() <= view.columns;
  if (seen) {
    // The move comes after all drawing, which leaves the cursor wherever the last cell was, and
    // before the cursor is shown, so that it appears in its place.
    Go(pen_, screen.CursorRow(), screen.CursorColumn(), out);
    if (cursorVisible_ != Tri::On) {
      out += profile_.showCursor;
      cursorVisible_ = Tri::On;
    }
  } else if (!profile_.hideCursor.empty()) {
    if (cursorVisible_ != Tri::Off) {
      out += profile_.hideCursor;
      cursorVisible_ = Tri::Off;
    }
  } else {
    // A terminal that cannot hide its cursor gets it out of the way, in the view's last cell.
    Go(pen_, view.rows, view.columns, out);
  }
}

// Gives the terminal back in its normal state. Line drawing is switched off and the cursor shown
// also when their state is unknown, and forgetting everything makes a later Render start with a
// clear.
void ScreenRenderer::Release(std::string& out) {
  if (!utf8_ && pen_.lineDrawing != Tri::Off) out += profile_.lineDrawingOff;
  out += profile_.reset;
  if (cursorVisible_ != Tri::On) out += profile_.showCursor;
  Forget(terminal_);
}

}  // namespace tolvex::platform
