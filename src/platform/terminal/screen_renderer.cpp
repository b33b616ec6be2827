#include "platform/terminal/screen_renderer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "platform/pc/cp437.h"

namespace tolvex::platform {
namespace {

constexpr std::size_t kRowBytes = kColumns * 2;

std::string Number(int n) { return std::to_string(n); }

// CSI n `final`, with the parameter left out where it is 1 (the default).
std::string Csi(int n, char final) { return n == 1 ? std::string("\033[") + final : "\033[" + Number(n) + final; }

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

void Shorter(std::optional<std::string>& best, std::optional<std::string> candidate) {
  if (candidate && (!best || candidate->size() < best->size())) best = std::move(candidate);
}

std::optional<std::string> Repeated(const std::string& step, int times) {
  if (step.empty() || times > 8) return std::nullopt;
  std::string text;
  for (int i = 0; i < times; ++i) text += step;
  return text;
}

}  // namespace

ScreenRenderer::ScreenRenderer(const TerminalProfile& profile, DisplayKind display, bool utf8)
    : profile_(profile), display_(display), utf8_(utf8) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    looks_[byte] = LookOf(byte, display);
    Glyph glyph;
    if (utf8) {
      glyph.character = Cp437ToUnicode(byte);
    } else if (const char vt100 = Vt100Of(LineGlyphOf(byte));
               vt100 != 0 && !profile.lineDrawingOn.empty() &&
               profile.lineDrawing[static_cast<std::size_t>(vt100)] != 0) {
      glyph.character = static_cast<unsigned char>(profile.lineDrawing[static_cast<std::size_t>(vt100)]);
      glyph.lineDrawing = true;
    } else {
      glyph.character = static_cast<unsigned char>(AsciiFallback(byte));
    }
    glyphs_[byte] = glyph;
  }
}

void ScreenRenderer::Forget(TerminalSize terminal) {
  terminal_ = terminal;
  cleared_ = false;
  pen_ = Pen{};
  cursorVisible_ = Tri::Unknown;
}

ScreenRenderer::Wanted ScreenRenderer::WantedAt(const TextScreen& screen, int row, int column) const {
  Wanted wanted;
  wanted.glyph = glyphs_[screen.Character(row, column)];
  wanted.look = looks_[screen.Attribute(row, column)];
  wanted.plainBlank = wanted.glyph.character == U' ' && !wanted.glyph.lineDrawing && !wanted.look.reverse &&
                      !wanted.look.underline;
  return wanted;
}

bool ScreenRenderer::Fits(const CellLook& pen, const Wanted& wanted) const {
  if (wanted.plainBlank) return !pen.reverse && !pen.underline && pen.background == wanted.look.background;
  return pen == wanted.look;
}

bool ScreenRenderer::Same(const Shown& shown, const Wanted& wanted) const {
  return shown.known && shown.glyph == wanted.glyph && Fits(shown.look, wanted);
}

bool ScreenRenderer::Erasable(int background) const { return background < 0 || profile_.backColourErase; }

std::size_t ScreenRenderer::GlyphBytes(const Glyph& glyph) const {
  if (!utf8_ || glyph.character < 0x80) return 1;
  return glyph.character < 0x800 ? 2 : glyph.character < 0x10000 ? 3 : 4;
}

void ScreenRenderer::PutGlyph(const Glyph& glyph, std::string& out) const {
  if (utf8_) out += Utf8(glyph.character);
  else out += static_cast<char>(glyph.character);
}

std::string ScreenRenderer::MoveTo(const Pen& pen, int row, int column) const {
  if (pen.placed && !pen.wrapPending && pen.row == row && pen.column == column) return {};
  std::optional<std::string> best;
  if (profile_.ansiPlace) {
    if (row == 1 && column == 1) best = "\033[H";
    else if (column == 1) best = "\033[" + Number(row) + "H";
    else best = "\033[" + Number(row) + ";" + Number(column) + "H";
  } else {
    best = profile_.place(row - 1, column - 1);
  }
  if (!pen.placed) return *best;

  const auto vertical = [&](int from, int to) -> std::optional<std::string> {
    if (from == to) return std::string();
    std::optional<std::string> way;
    const int n = std::abs(to - from);
    if (profile_.ansiRow) way = "\033[" + Number(to) + "d";
    if (to > from) {
      Shorter(way, Repeated(profile_.down, n));
      if (profile_.ansiDown) Shorter(way, Csi(n, 'B'));
    } else {
      Shorter(way, Repeated(profile_.up, n));
      if (profile_.ansiUp) Shorter(way, Csi(n, 'A'));
    }
    return way;
  };
  const auto horizontal = [&](int from, int to) -> std::optional<std::string> {
    if (from == to) return std::string();
    std::optional<std::string> way;
    const int n = std::abs(to - from);
    if (profile_.ansiColumn) way = Csi(to, 'G');
    if (to > from) {
      Shorter(way, Repeated(profile_.right, n));
      if (profile_.ansiRight) Shorter(way, Csi(n, 'C'));
    } else {
      Shorter(way, Repeated(profile_.left, n));
      if (profile_.ansiLeft) Shorter(way, Csi(n, 'D'));
    }
    return way;
  };
  const auto join = [](std::optional<std::string> a, std::optional<std::string> b) -> std::optional<std::string> {
    if (!a || !b) return std::nullopt;
    return *a + *b;
  };
  // A carriage return goes to column 1 of the row, also from a wrap that is pending.
  if (!profile_.carriageReturn.empty())
    Shorter(best, join(profile_.carriageReturn, join(vertical(pen.row, row), horizontal(1, column))));
  if (!pen.wrapPending) Shorter(best, join(vertical(pen.row, row), horizontal(pen.column, column)));
  return *best;
}

std::string ScreenRenderer::SgrTo(const Pen& pen, const CellLook& look) const {
  if (pen.lookKnown && pen.look == look) return {};
  const CellLook& from = pen.look;
  const bool removal = !pen.lookKnown || (from.bold && !look.bold) || (from.blink && !look.blink) ||
                       (from.reverse && !look.reverse) || (from.underline && !look.underline) ||
                       (from.foreground >= 0 && look.foreground < 0) || (from.background >= 0 && look.background < 0);
  const auto has = [&](bool on, bool was, const std::string& capability) {
    return on && (removal || !was) && !capability.empty();
  };
  if (profile_.CombinedSgr()) {
    std::string parameters;
    const auto add = [&](int n) {
      if (!parameters.empty()) parameters += ';';
      parameters.append(Number(n));
    };
    if (removal) add(0);
    if (has(look.bold, from.bold, profile_.bold)) add(1);
    if (has(look.underline, from.underline, profile_.underline)) add(4);
    if (has(look.blink, from.blink, profile_.blink)) add(5);
    if (has(look.reverse, from.reverse, profile_.reverse)) add(7);
    if (look.foreground >= 0 && (removal || look.foreground != from.foreground))
      add(look.foreground < 8 ? 30 + look.foreground : 90 + look.foreground - 8);
    if (look.background >= 0 && (removal || look.background != from.background)) add(40 + look.background);
    if (parameters == "0") return "\033[m";
    return parameters.empty() ? std::string() : "\033[" + parameters + "m";
  }
  std::string text = removal ? profile_.reset : std::string();
  if (has(look.bold, from.bold, profile_.bold)) text += profile_.bold;
  if (has(look.underline, from.underline, profile_.underline)) text += profile_.underline;
  if (has(look.blink, from.blink, profile_.blink)) text += profile_.blink;
  if (has(look.reverse, from.reverse, profile_.reverse)) text += profile_.reverse;
  if (look.foreground >= 0 && (removal || look.foreground != from.foreground) && profile_.foreground)
    text += profile_.foreground(look.foreground);
  if (look.background >= 0 && (removal || look.background != from.background) && profile_.background)
    text += profile_.background(look.background);
  return text;
}

void ScreenRenderer::SetLook(Pen& pen, const CellLook& look, std::string& out) const {
  const std::string sgr = SgrTo(pen, look);
  if (sgr.empty()) return;
  out += sgr;
  // The description's reset may take line drawing off with it.
  if (!profile_.CombinedSgr() && (!pen.lookKnown || sgr.rfind(profile_.reset, 0) == 0)) pen.lineDrawing = Tri::Unknown;
  pen.look = look;
  pen.lookKnown = true;
}

CellLook ScreenRenderer::LookFor(const Pen& pen, const Wanted& wanted) const {
  if (!wanted.plainBlank || !pen.lookKnown) return wanted.look;
  // Only the background of a plain blank shows: keep whatever else is in force.
  CellLook look = pen.look;
  look.background = wanted.look.background;
  look.reverse = look.underline = false;
  if (look.background < 0 && look.foreground >= 0) return wanted.look;  // no reset just for a blank
  return look;
}

void ScreenRenderer::SetLineDrawing(Pen& pen, bool on, std::string& out) const {
  if (utf8_) return;
  if (on && pen.lineDrawing != Tri::On) {
    out += profile_.lineDrawingOn;
    pen.lineDrawing = Tri::On;
  } else if (!on && pen.lineDrawing != Tri::Off) {
    out += profile_.lineDrawingOff;
    pen.lineDrawing = Tri::Off;
  }
}

void ScreenRenderer::Advance(Pen& pen) const {
  if (pen.column < terminal_.columns) {
    ++pen.column;
  } else if (profile_.autoMargins && profile_.newlineGlitch) {
    pen.wrapPending = true;
  } else if (profile_.autoMargins) {
    ++pen.row;
    pen.column = 1;
  }
}

void ScreenRenderer::Clear(const std::vector<Wanted>& wanted, View view, Pen& pen, std::string& out) {
  // Erased to the background most of the blanks want, where the terminal keeps it when erasing and the
  // view is the whole terminal; otherwise to the terminal's own.
  std::map<int, int> blanks;
  for (const Wanted& w : wanted)
    if (w.plainBlank) ++blanks[w.look.background];
  int background = -1;
  int most = 0;
  for (const auto& [colour, count] : blanks)
    if (count > most) background = colour, most = count;
  const bool whole = view.rows == terminal_.rows && view.columns == terminal_.columns;
  if (background >= 0 && !(profile_.backColourErase && whole)) background = -1;

  CellLook look;
  if (background >= 0) {
    // The look of the first cell drawn in that background, so that drawing can start without a change.
    look = wanted.front().look;
    for (const Wanted& w : wanted)
      if (!w.plainBlank && w.look.background == background) {
        look = w.look;
        break;
      }
    look.background = background;
  }
  std::optional<std::string> clear;
  if (!profile_.clearScreen.empty()) clear = profile_.clearScreen;
  if (!profile_.eraseBelow.empty()) Shorter(clear, MoveTo(Pen{}, 1, 1) + profile_.eraseBelow);
  if (!clear) return;  // nothing erases: every cell is drawn
  SetLook(pen, look, out);
  out += *clear;
  pen.placed = true;
  pen.wrapPending = false;
  pen.row = pen.column = 1;
  Shown blank;
  blank.known = true;
  blank.look = CellLook{};
  blank.look.background = background;
  std::fill(shown_.begin(), shown_.end(), blank);
}

void ScreenRenderer::RenderRow(const std::vector<Wanted>& row, int rowNumber, std::vector<Shown>& shown, Pen& pen,
                               std::string& out, int tailErase) const {
  const int width = static_cast<int>(row.size());
  const int end = tailErase > 0 ? tailErase - 1 : width;
  const auto index = [](int column) { return static_cast<std::size_t>(column - 1); };
  const auto go = [&](int column) {
    if (pen.placed && !pen.wrapPending && pen.row == rowNumber && pen.column == column) return;
    // Terminals that cannot move safely in standout get plain attributes first.
    if (!profile_.moveInStandout && pen.lookKnown && (pen.look.reverse || pen.look.underline))
      SetLook(pen, CellLook{}, out);
    const std::string move = MoveTo(pen, rowNumber, column);
    // Drawing the cells between again can be cheaper than moving over them.
    if (pen.placed && !pen.wrapPending && pen.row == rowNumber && pen.column < column && pen.lookKnown) {
      std::string again;
      bool fits = true;
      for (int c = pen.column; c < column && fits; ++c) {
        const Wanted& w = row[index(c)];
        const bool drawingOk = utf8_ || w.plainBlank ||
                               (w.glyph.lineDrawing ? pen.lineDrawing == Tri::On : pen.lineDrawing == Tri::Off);
        fits = drawingOk && Fits(pen.look, w) && Same(shown[index(c)], w);
        if (fits) PutGlyph(w.glyph, again);
        if (again.size() >= move.size()) fits = false;
      }
      if (fits) {
        out += again;
        pen.column = column;
        return;
      }
    }
    out += move;
    pen.placed = true;
    pen.wrapPending = false;
    pen.row = rowNumber;
    pen.column = column;
  };

  for (int column = 1; column <= end; ++column) {
    const Wanted& w = row[index(column)];
    if (Same(shown[index(column)], w)) continue;
    // Where the last cell would scroll the terminal, it is left alone.
    if (profile_.autoMargins && !profile_.newlineGlitch && rowNumber == terminal_.rows && column == terminal_.columns)
      continue;
    go(column);
    const CellLook look = LookFor(pen, w);
    // A long run of blanks: erased in place where the terminal keeps their background.
    if (w.plainBlank && profile_.ansiEraseCharacters && Erasable(w.look.background)) {
      int last = column;
      for (int c = column; c <= end && row[index(c)].plainBlank &&
                           row[index(c)].look.background == w.look.background;
           ++c)
        if (!Same(shown[index(c)], row[index(c)])) last = c;
      const int count = last - column + 1;
      const std::string erase = Csi(count, 'X');
      if (static_cast<std::size_t>(count) > erase.size() + 5) {
        SetLook(pen, look, out);
        out += erase;
        for (int c = column; c <= last; ++c) shown[index(c)] = Shown{Glyph{}, pen.look, true};
        column = last;
        continue;
      }
    }
    SetLook(pen, look, out);
    if (!(w.plainBlank && pen.lineDrawing == Tri::On)) SetLineDrawing(pen, w.glyph.lineDrawing, out);
    PutGlyph(w.glyph, out);
    shown[index(column)] = Shown{w.glyph, pen.look, true};
    Advance(pen);
    // The same character again and again: repeated by the terminal (plain characters only, as some
    // terminals repeat no other).
    if (profile_.ansiRepeat && !w.glyph.lineDrawing && w.glyph.character < 0x80 && !pen.wrapPending) {
      int last = column;
      for (int c = column + 1; c <= end && row[index(c)].glyph == w.glyph && Fits(pen.look, row[index(c)]); ++c)
        if (!Same(shown[index(c)], row[index(c)])) last = c;
      const int count = last - column;
      if (count > 0) {
        const std::string repeat = Csi(count, 'b');
        if (repeat.size() < static_cast<std::size_t>(count)) {
          out += repeat;
          for (int c = column + 1; c <= last; ++c) {
            shown[index(c)] = Shown{w.glyph, pen.look, true};
            Advance(pen);
          }
          column = last;
        }
      }
    }
  }
  if (tailErase > 0) {
    const Wanted& w = row[index(tailErase)];
    go(tailErase);
    SetLook(pen, LookFor(pen, w), out);
    out += profile_.eraseLine;
    for (int c = tailErase; c <= width; ++c) shown[index(c)] = Shown{Glyph{}, pen.look, true};
  }
}

void ScreenRenderer::Render(const TextScreen& screen, View view, std::string& out) {
  view.rows = std::min({view.rows, screen.Rows(), terminal_.rows});
  view.columns = std::min({view.columns, kColumns, terminal_.columns});
  if (view != view_) cleared_ = false;
  view_ = view;
  const auto width = static_cast<std::size_t>(view.columns);

  std::vector<Wanted> wanted;
  wanted.reserve(static_cast<std::size_t>(view.rows) * width);
  for (int row = 1; row <= view.rows; ++row)
    for (int column = 1; column <= view.columns; ++column) wanted.push_back(WantedAt(screen, row, column));

  if (!cleared_) {
    shown_.assign(wanted.size(), Shown{});
    Clear(wanted, view, pen_, out);
    cleared_ = true;
  }

  std::vector<Wanted> row(width);
  std::vector<Shown> shownRow(width), trialShown(width);
  for (int r = 1; r <= view.rows; ++r) {
    const auto base = static_cast<std::size_t>(r - 1) * width;
    std::copy_n(wanted.begin() + static_cast<std::ptrdiff_t>(base), width, row.begin());
    std::copy_n(shown_.begin() + static_cast<std::ptrdiff_t>(base), width, shownRow.begin());
    bool changed = false;
    for (std::size_t c = 0; c < width && !changed; ++c) changed = !Same(shownRow[c], row[c]);
    if (!changed) continue;

    // The row's blank tail, erased to its end where the terminal keeps the background and nothing of the
    // terminal lies beyond the view.
    int tail = 0;
    const int background = row.back().look.background;
    if (!profile_.eraseLine.empty() && row.back().plainBlank &&
        Erasable(background) && (background < 0 || view.columns == terminal_.columns)) {
      int start = view.columns;
      while (start > 1 && row[static_cast<std::size_t>(start - 2)].plainBlank &&
             row[static_cast<std::size_t>(start - 2)].look.background == background)
        --start;
      for (int c = start; c <= view.columns && tail == 0; ++c)
        if (!Same(shownRow[static_cast<std::size_t>(c - 1)], row[static_cast<std::size_t>(c - 1)])) tail = c;
    }
    std::string plain;
    Pen plainPen = pen_;
    RenderRow(row, r, shownRow, plainPen, plain, 0);
    if (tail > 0) {
      std::copy_n(shown_.begin() + static_cast<std::ptrdiff_t>(base), width, trialShown.begin());
      std::string erased;
      Pen erasedPen = pen_;
      RenderRow(row, r, trialShown, erasedPen, erased, tail);
      if (erased.size() < plain.size()) {
        plain.swap(erased);
        plainPen = erasedPen;
        shownRow.swap(trialShown);
      }
    }
    out += plain;
    pen_ = plainPen;
    std::copy_n(shownRow.begin(), width, shown_.begin() + static_cast<std::ptrdiff_t>(base));
  }

  const bool seen = screen.CursorSeen() && screen.CursorRow() >= 1 && screen.CursorRow() <= view.rows &&
                    screen.CursorColumn() >= 1 && screen.CursorColumn() <= view.columns;
  if (seen) {
    out += MoveTo(pen_, screen.CursorRow(), screen.CursorColumn());
    pen_.placed = true;
    pen_.wrapPending = false;
    pen_.row = screen.CursorRow();
    pen_.column = screen.CursorColumn();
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
    out += MoveTo(pen_, view.rows, view.columns);
    pen_.placed = true;
    pen_.wrapPending = false;
    pen_.row = view.rows;
    pen_.column = view.columns;
  }
}

void ScreenRenderer::Release(std::string& out) {
  if (!utf8_ && pen_.lineDrawing != Tri::Off) out += profile_.lineDrawingOff;
  out += profile_.reset;
  if (cursorVisible_ != Tri::On) out += profile_.showCursor;
  Forget(terminal_);
}

}  // namespace tolvex::platform
