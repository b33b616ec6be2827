#pragma once
// Page 0 of the PC's screen as bytes for a terminal: the cells that differ from what the terminal was last
// sent, with the cheapest cursor moves, one SGR sequence per change of look, the terminal's own erasing
// where it keeps the background colour, line drawing through its alternate characters (or plain stand-ins)
// without UTF-8. A frame that changes much, most of it not blank, is drawn look by look (all cells of one
// look, then the next, a frame's sides column by column), so that each look is set once. Pure: it only
// appends bytes to a string and keeps its picture of the terminal.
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

 private:
  // A look packed into one number (foreground and background plus one, then the attributes), so that
  // cells compare cheaply.
  using Key = std::uint32_t;
  static constexpr Key kBackgroundBits = 0xFu << 5, kReverse = 1u << 11, kUnderline = 1u << 12;
  static constexpr std::uint32_t kUnknownGlyph = 0xFFFFFFFFu, kLineDrawing = 1u << 31;
  static Key KeyOf(const CellLook& look);
  static CellLook LookOfKey(Key key);

  // What a cell of the terminal shows: its glyph (the character, bit 31 for line drawing) and look.
  struct Shown {
    std::uint32_t glyph = kUnknownGlyph;
    Key key = 0;
  };
  enum class Tri : std::uint8_t { Unknown, Off, On };
  // Where the terminal stands: cursor, attributes, line drawing.
  struct Pen {
    int row = 1, column = 1;
    bool placed = false;       // the cursor's position is known
    bool wrapPending = false;  // it stands after the last column, waiting to wrap
    CellLook look;
    Key key = 0;
    bool lookKnown = false;
    Tri lineDrawing = Tri::Unknown;
  };
  struct Wanted {
    std::uint32_t glyph = ' ';
    Key key = 0;
    std::uint8_t code = ' ';
    bool plainBlank = true;  // only its background shows
    bool lineDrawing = false;
    int Background() const { return static_cast<int>((key & kBackgroundBits) >> 5) - 1; }
  };
  using Row = std::array<Wanted, kColumns>;
  using ShownRow = std::array<Shown, kColumns>;
  // Which cells of a row a pass draws: those whose pass is `index` (all when there are no passes).
  using Passes = std::array<std::uint8_t, kColumns>;
  struct Selection {
    const Passes* passOf = nullptr;
    std::uint8_t index = 0;
    bool operator()(int column) const {
      return passOf == nullptr || (*passOf)[static_cast<std::size_t>(column - 1)] == index;
    }
  };
  // A frame's rows that changed, with the wanted cells and the picture of the terminal for each (the
  // renderer's own, brought up to date as the frame is drawn).
  struct Work {
    std::vector<int> rows;
    std::vector<Row> wanted;
    std::vector<ShownRow*> shown;
    std::vector<Passes> passOf;           // the pass that draws each cell (kNoPass: none), when drawn look by look
    std::vector<std::uint64_t> passesIn;  // per row, bit p set when pass p draws in it (all set past 63)
    // A pass's own: the cells of it that stand alone in their row, the rows it draws in, and its cells one
    // under another (a frame's sides), made again for each pass.
    std::vector<std::array<bool, kColumns>> alone, vertical;
    std::vector<bool> touched;
  };

  Wanted WantedOf(std::uint8_t code, std::uint8_t attribute) const;
  static bool Fits(Key pen, const Wanted& wanted) {  // drawn with the pen as it is
    return wanted.plainBlank ? (pen & (kBackgroundBits | kReverse | kUnderline)) == (wanted.key & kBackgroundBits)
                             : pen == wanted.key;
  }
  static bool Same(const Shown& shown, const Wanted& wanted) {
    return shown.glyph == wanted.glyph && Fits(shown.key, wanted);
  }
  bool Erasable(int background) const;

  void Clear(const Work& work, Pen& pen, std::string& out);
  // Draws the changed cells of `row` (only those of look `pass` when one is given), its blank tail erased
  // where that costs less.
  using Skipped = std::array<bool, kColumns>;
  void RenderRow(const Row& row, int rowNumber, ShownRow& shown, Pen& pen, std::string& out, Selection selected,
                 const Skipped* skipped = nullptr) const;
  void DrawCells(const Row& row, int rowNumber, ShownRow& shown, Pen& pen, std::string& out, Selection selected,
                 int end, const Skipped* skipped) const;
  // Draws the pass's cells that stand alone in their rows and one above another in a column (a frame's
  // sides) column by column, and the others row by row.
  void RenderPass(Work& work, Pen& pen, std::string& out, std::uint8_t index) const;
  void RenderAll(Work& work, Pen& pen, std::string& out, const std::vector<Key>* passes) const;
  static constexpr std::uint8_t kNoPass = 0xFF;
  void MoveTo(const Pen& pen, int row, int column, std::string& out) const;
  void Go(Pen& pen, int row, int column, std::string& out) const;
  void SetLook(Pen& pen, Key look, std::string& out) const;
  Key LookFor(const Pen& pen, const Row& row, int column, int width) const;
  void SetLineDrawing(Pen& pen, bool on, std::string& out) const;
  void Advance(Pen& pen) const;
  void PutGlyph(const Wanted& wanted, std::string& out) const;
  std::size_t GlyphBytes(const Wanted& wanted) const { return encoded_[wanted.code].length; }

  const TerminalProfile& profile_;
  DisplayKind display_;
  bool utf8_;
  std::array<std::uint32_t, 256> glyphs_{};  // the character drawn for each code, bit 31 for line drawing
  std::array<Key, 256> keys_{};
  struct Encoded {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
  };
  std::array<Encoded, 256> encoded_{};

  TerminalSize terminal_{};
  View view_{};
  bool cleared_ = false;
  std::vector<ShownRow> shown_;           // the view's rows as the terminal shows them
  std::vector<std::uint8_t> drawnBytes_;  // the cells of page 0 each row was last drawn from
  std::vector<bool> drawn_;               // whether a row shows exactly those cells
  Pen pen_;
  Tri cursorVisible_ = Tri::Unknown;
};

}  // namespace tolvex::platform
