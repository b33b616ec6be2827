#pragma once
// Page 0 of the PC's screen as bytes for a terminal: the cells that differ from what the terminal was last
// sent, with the cheapest cursor moves, one SGR sequence per change of look, the terminal's own erasing
// where it keeps the background colour, line drawing through its alternate characters (or plain stand-ins)
// without UTF-8. Pure: it only appends bytes to a string and keeps its picture of the terminal.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/text_screen.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/terminal/terminal_view.h"

namespace tolvex::platform {

class ScreenRenderer {
 public:
  ScreenRenderer(const TerminalProfile& profile, DisplayKind display, bool utf8);

  // The terminal's contents, attributes and cursor are unknown (at the start, after it was given back, after
  // a size change): the next frame clears it and draws everything.
  void Forget(TerminalSize terminal);
  // Appends what brings the terminal to `screen` as seen through `view` (which fits `terminal`).
  void Render(const TextScreen& screen, View view, std::string& out);
  // Appends what leaves line drawing and resets the attributes, before the terminal is given back.
  void Release(std::string& out);

  // What a cell of page 0 is drawn as.
  struct Glyph {
    char32_t character = U' ';  // a Unicode character; with `lineDrawing`, the terminal's own character
    bool lineDrawing = false;
    friend bool operator==(const Glyph&, const Glyph&) = default;
  };

 private:
  struct Shown {
    Glyph glyph;
    CellLook look;
    bool known = false;
  };
  enum class Tri : std::uint8_t { Unknown, Off, On };
  // Where the terminal stands: cursor, attributes, line drawing.
  struct Pen {
    int row = 1, column = 1;
    bool placed = false;       // the cursor's position is known
    bool wrapPending = false;  // it stands after the last column, waiting to wrap
    CellLook look;
    bool lookKnown = false;
    Tri lineDrawing = Tri::Unknown;
  };
  struct Wanted {
    Glyph glyph;
    CellLook look;
    bool plainBlank;  // only its background shows
  };

  Wanted WantedAt(const TextScreen& screen, int row, int column) const;
  bool Same(const Shown& shown, const Wanted& wanted) const;
  bool Fits(const CellLook& pen, const Wanted& wanted) const;  // drawn with the pen as it is
  bool Erasable(int background) const;

  void Clear(const std::vector<Wanted>& wanted, View view, Pen& pen, std::string& out);
  void RenderRow(const std::vector<Wanted>& row, int rowNumber, std::vector<Shown>& shown, Pen& pen,
                 std::string& out, int tailErase) const;
  std::string MoveTo(const Pen& pen, int row, int column) const;
  std::string SgrTo(const Pen& pen, const CellLook& look) const;
  CellLook LookFor(const Pen& pen, const Wanted& wanted) const;
  void SetLook(Pen& pen, const CellLook& look, std::string& out) const;
  void SetLineDrawing(Pen& pen, bool on, std::string& out) const;
  void Advance(Pen& pen) const;
  std::size_t GlyphBytes(const Glyph& glyph) const;
  void PutGlyph(const Glyph& glyph, std::string& out) const;

  const TerminalProfile& profile_;
  DisplayKind display_;
  bool utf8_;
  std::array<Glyph, 256> glyphs_{};
  std::array<CellLook, 256> looks_{};

  TerminalSize terminal_{};
  View view_{};
  bool cleared_ = false;
  std::vector<Shown> shown_;  // view_.rows x view_.columns
  Pen pen_;
  Tri cursorVisible_ = Tri::Unknown;
};

}  // namespace tolvex::platform
