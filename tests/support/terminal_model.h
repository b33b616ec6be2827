#pragma once
// A small model of a terminal: enough of the ANSI and xterm controls that the terminal front sends to tell
// what a real terminal would show. Cells with their glyph and look, the cursor with the pending wrap of
// terminals with the newline glitch, SGR attributes and colours, line drawing (SO and SI, ESC ( 0 and
// ESC ) 0), erasing with or without the background colour, repeating. Anything it does not know, and any
// scroll, is noted as a fault: the front must never send what it does not mean.
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_colours.h"

namespace tolvex::testing {

// Bytes as a fault names them: printable ASCII as it is, anything else as \xNN.
std::string Shown(std::string_view bytes);

class TerminalModel {
 public:
  struct Options {
    int columns = 80;
    int rows = 25;
    bool utf8 = true;
    bool backColourErase = true;
    bool autoMargins = true;
    bool newlineGlitch = true;
  };
  struct Cell {
    std::string glyph = " ";  // UTF-8, or the byte as sent
    platform::CellLook look;
    bool lineDrawing = false;
  };

  explicit TerminalModel(Options options);
  void Feed(std::string_view bytes);

  const Cell& At(int row, int column) const;
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursorVisible_; }
  // What was sent that the model does not know, or that would have scrolled the screen.
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  void Control(std::string_view sequence, char final, bool priv);
  void Sgr(const std::vector<int>& parameters);
  void Print(std::string glyph);
  void Erase(int row, int fromColumn, int toColumn);
  void LineFeed();
  Cell& CellAt(int row, int column);

  Options options_;
  std::vector<Cell> cells_;
  int row_ = 1, column_ = 1;
  bool wrapPending_ = false;
  platform::CellLook pen_;
  bool g0Graphics_ = false, g1Graphics_ = false, shifted_ = false;
  bool cursorVisible_ = true;
  std::string last_;  // the last graphic character, for REP
  std::string pending_;
  std::vector<std::string> faults_;
};

}  // namespace tolvex::testing
