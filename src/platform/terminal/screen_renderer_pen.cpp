// The renderer's pen: the cheapest cursor move to a cell, one SGR sequence for a change of look, line
// drawing switched on and off, and where the cursor stands after a glyph.
#include <algorithm>
#include <cstdlib>

#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/terminal_sequences.h"

namespace tolvex::platform {
namespace {

using sequences::AppendCsi;
using sequences::AppendNumber;
using sequences::CsiCost;
using sequences::Digits;

// One step of a cursor move: a string repeated, or CSI n final.
struct Step {
  // Points at a string of the profile and is not owned. When set, it takes precedence over final
  // and n.
  const std::string* text = nullptr;
  int times = 0;
  // With no text, 0 makes an empty step that costs nothing and emits nothing. The mark '!' means
  // no way was found, and such a step must be rejected before Emit, which would write it out as a
  // sequence.
  char final = 0;
  int n = 0;
  int Cost() const {
    if (text != nullptr) return static_cast<int>(text->size()) * times;
    return final != 0 ? CsiCost(n) : 0;
  }
  void Emit(std::string& out) const {
    if (text != nullptr) {
      for (int i = 0; i < times; ++i) out += *text;
    } else if (final != 0) {
      AppendCsi(out, n, final);
    }
  }
};
constexpr int kImpossible = 1 << 20;

}  // namespace

// Costs are byte counts, and a later candidate must be strictly cheaper to win. The pen is only
// read here; Go records the new position.
void ScreenRenderer::MoveTo(const Pen& pen, int row, int column, std::string& out) const {
  // With a wrap pending the cursor is not settled on its cell, so even an equal row and column
  // need a move.
  if (pen.placed && !pen.wrapPending && pen.row == row && pen.column == column) return;
  // The whole move: a placement, or up to three steps.
  int best = kImpossible;
  std::array<Step, 3> steps{};
  bool place = true;
  if (profile_.ansiPlace) {
    // The lengths of the forms written at the end: CSI H is 3 bytes, and row 12, column 40 takes 4
    // + 2 + 2 = 8. The two places must change together.
    best = row == 1 && column == 1 ? 3 : column == 1 ? 3 + Digits(row) : 4 + Digits(row) + Digits(column);
  } else {
    // The profile's placement counts from 0, while rows and columns here count from 1.
    best = static_cast<int>(profile_.place(row - 1, column - 1).size());
  }
  // Steps start from the present position, so an unknown one leaves only the placement.
  if (pen.placed) {
    const auto vertical = [&](int from, int to) {
      Step way;
      if (from == to) return way;
      int cost = kImpossible;
      const int n = std::abs(to - from);
      const std::string& single = to > from ? profile_.down : profile_.up;
      const bool csi = to > from ? profile_.ansiDown : profile_.ansiUp;
      // The absolute row comes first and wins ties. Where it is lacking, cost stays kImpossible
      // and either of the next two can take its place.
      if (profile_.ansiRow) way = Step{nullptr, 0, 'd', to}, cost = way.Cost();
      if (!single.empty() && n <= 8 && static_cast<int>(single.size()) * n < cost)
        way = Step{&single, n, 0, 0}, cost = way.Cost();
      if (csi && CsiCost(n) < cost) way = Step{nullptr, 0, to > from ? 'B' : 'A', n}, cost = way.Cost();
      if (cost == kImpossible) way.final = '!';  // no way
      return way;
    };
    const auto horizontal = [&](int from, int to) {
      Step way;
      if (from == to) return way;
      int cost = kImpossible;
      const int n = std::abs(to - from);
      const std::string& single = to > from ? profile_.right : profile_.left;
      const bool csi = to > from ? profile_.ansiRight : profile_.ansiLeft;
      // The same choice as for rows, with the absolute column first.
      if (profile_.ansiColumn) way = Step{nullptr, 0, 'G', to}, cost = way.Cost();
      if (!single.empty() && n <= 8 && static_cast<int>(single.size()) * n < cost)
        way = Step{&single, n, 0, 0}, cost = way.Cost();
      if (csi && CsiCost(n) < cost) way = Step{nullptr, 0, to > from ? 'C' : 'D', n}, cost = way.Cost();
      if (cost == kImpossible) way.final = '!';
      return way;
    };
    const auto possible = [](const Step& step) { return step.final != '!'; };
    const Step down = vertical(pen.row, row);
    if (possible(down)) {
      // A carriage return goes to column 1 of the row, also from a wrap that is pending.
      if (!profile_.carriageReturn.empty()) {
        // After the carriage return the way across starts at column 1, wherever the pen stood.
        const Step across = horizontal(1, column);
        const int cost = static_cast<int>(profile_.carriageReturn.size()) + down.Cost() + across.Cost();
        if (possible(across) && cost < best) {
          best = cost;
          place = false;
          steps = {Step{&profile_.carriageReturn, 1, 0, 0}, down, across};
        }
      }
      // A pending wrap rules out steps counted from the pen's column; only a carriage return or a
      // placement remains.
      if (!pen.wrapPending) {
        const Step across = horizontal(pen.column, column);
        if (possible(across) && down.Cost() + across.Cost() < best) {
          best = down.Cost() + across.Cost();
          place = false;
          steps = {down, across, Step{}};
        }
      }
    }
  }
  if (!place) {
    for (const Step& step : steps) step.Emit(out);
  } else if (profile_.ansiPlace) {
    out += "\033[";
    // Omitted numbers count as 1, so the top left corner is CSI H and row 5, column 1 is CSI 5 H.
    if (row != 1 || column != 1) AppendNumber(out, row);
    if (column != 1) {
      out += ';';
      AppendNumber(out, column);
    }
    out += 'H';
  } else {
    out += profile_.place(row - 1, column - 1);
  }
}

void ScreenRenderer::Go(Pen& pen, int row, int column, std::string& out) const {
  if (pen.placed && !pen.wrapPending && pen.row == row && pen.column == column) return;
  // Terminals that cannot move safely in standout get plain attributes first.
  if (!profile_.moveInStandout && pen.lookKnown && (pen.key & (kReverse | kUnderline)) != 0)
    SetLook(pen, KeyOf(CellLook{}), out);
  // Comes after any change of look above, so that the cursor travels with the plain attributes
  // already set.
  MoveTo(pen, row, column, out);
  pen.placed = true;
  pen.wrapPending = false;
  pen.row = row;
  pen.column = column;
}

void ScreenRenderer::SetLook(Pen& pen, Key key, std::string& out) const {
  if (pen.lookKnown && pen.key == key) return;
  const CellLook look = LookOfKey(key);
  const CellLook& from = pen.look;
  // Attributes and colours are taken off only by a full reset, after which everything still wanted
  // is sent again. Bold going off while foreground 7 stays gives CSI 0;37m. A negative colour is
  // the terminal's default.
  const bool removal = !pen.lookKnown || (from.bold && !look.bold) || (from.blink && !look.blink) ||
                       (from.reverse && !look.reverse) || (from.underline && !look.underline) ||
                       (from.foreground >= 0 && look.foreground < 0) || (from.background >= 0 && look.background < 0);
  // An attribute the terminal has no capability for is left out, also in the combined form.
  const auto adds = [&](bool on, bool was, const std::string& capability) {
    return on && (removal || !was) && !capability.empty();
  };
  const bool foreground = look.foreground >= 0 && (removal || look.foreground != from.foreground);
  const bool background = look.background >= 0 && (removal || look.background != from.background);
  if (profile_.CombinedSgr()) {
    // One sequence for the whole change.
    const std::size_t start = out.size();
    out += "\033[";
    const auto add = [&](int n) {
      // Beyond the two bytes of ESC [ a number is already there, so a separator is due.
      if (out.size() > start + 2) out += ';';
      AppendNumber(out, n);
    };
    if (removal) add(0);
    if (adds(look.bold, from.bold, profile_.bold)) add(1);
    if (adds(look.underline, from.underline, profile_.underline)) add(4);
    if (adds(look.blink, from.blink, profile_.blink)) add(5);
    if (adds(look.reverse, from.reverse, profile_.reverse)) add(7);
    // Foregrounds 8 to 15 use the bright range: 12 becomes 94.
    if (foreground) add(look.foreground < 8 ? 30 + look.foreground : 90 + look.foreground - 8);
    if (background) add(40 + look.background);
    // Happens when the looks differ only in something the terminal cannot show. The opening must
    // go, since CSI m without numbers would reset everything.
    if (out.size() == start + 2) {
      out.resize(start);  // nothing that shows changed
    } else if (out.size() == start + 3 && removal) {
      out.back() = 'm';  // a reset alone: CSI m
    } else {
      out += 'm';
    }
  } else {
    if (removal) {
      out += profile_.reset;
      // The description's reset may take line drawing off with it.
      pen.lineDrawing = Tri::Unknown;
    }
    if (adds(look.bold, from.bold, profile_.bold)) out += profile_.bold;
    if (adds(look.underline, from.underline, profile_.underline)) out += profile_.underline;
    if (adds(look.blink, from.blink, profile_.blink)) out += profile_.blink;
    if (adds(look.reverse, from.reverse, profile_.reverse)) out += profile_.reverse;
    if (foreground && profile_.foreground) out += profile_.foreground(look.foreground);
    if (background && profile_.background) out += profile_.background(look.background);
  }
  // Written last, because `from` refers to pen.look and the comparisons above need the old values.
  // The look is recorded as wanted, even where a capability was missing, so the same key is not
  // tried again.
  pen.look = look;
  pen.key = key;
  pen.lookKnown = true;
}

void ScreenRenderer::SetLineDrawing(Pen& pen, bool on, std::string& out) const {
  if (utf8_) return;
  // Unknown differs from both On and Off, so the first call after a reset of unsure effect sends
  // its string.
  if (on && pen.lineDrawing != Tri::On) {
    out += profile_.lineDrawingOn;
    pen.lineDrawing = Tri::On;
  } else if (!on && pen.lineDrawing != Tri::Off) {
    out += profile_.lineDrawingOff;
    pen.lineDrawing = Tri::Off;
  }
}

// Keeps the pen in step with the cursor after a glyph is written. With 80 columns, a glyph in
// column 79 leaves it at 80; one in column 80 takes a branch below. Without automatic margins the
// cursor stays in the last column and the pen is unchanged.
void ScreenRenderer::Advance(Pen& pen) const {
  if (pen.column < terminal_.columns) {
    ++pen.column;
  } else if (profile_.autoMargins && profile_.newlineGlitch) {
    // The column stays at the last one; the flag makes the next Go send a real move.
    pen.wrapPending = true;
  } else if (profile_.autoMargins) {
    // Here the terminal wraps at once, so the pen is already at the start of the next row.
    ++pen.row;
    pen.column = 1;
  }
}

}  // namespace tolvex::platform
