#pragma once
// A terminal known only through its description: every byte sent must be printable text or one of the
// strings the description names (as the profile holds them, cursor placements expanded for every cell);
// anything else is a fault. It follows what those strings do to the cursor and the cells (placing, the
// single steps, carriage return, clearing and erasing, line drawing on and off), enough to tell what a
// terminal without ANSI sequences shows. Attributes are taken but not followed.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_profile.h"

namespace tolvex::testing {

class DescribedTerminal {
 public:
  DescribedTerminal(const platform::TerminalProfile& profile, int columns, int rows, bool utf8);
  void Feed(std::string_view bytes);

  // The glyph of a cell: UTF-8, or the byte as sent; `lineDrawing` tells whether line drawing was on.
  const std::string& Glyph(int row, int column) const;
  bool LineDrawing(int row, int column) const;
  // What was sent that the description does not name, or that would have scrolled the screen.
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  enum class Action { Ignore, Place, Clear, EraseLine, EraseBelow, Return, Down, Up, Left, Right, DrawOn, DrawOff };
  struct Named {
    std::string text;
    Action action;
    int row = 0, column = 0;
  };
  void Name(const std::string& text, Action action, int row = 0, int column = 0);
  void Apply(const Named& named);
  void Print(std::string glyph);
  void Blank(int row, int fromColumn);

  const platform::TerminalProfile& profile_;
  int columns_, rows_;
  bool utf8_;
  std::vector<Named> named_;
  std::array<std::vector<std::size_t>, 256> byFirstByte_;  // the named strings each byte begins, longest first
  std::vector<std::string> glyphs_;
  std::vector<bool> drawn_;
  int row_ = 1, column_ = 1;
  bool wrapPending_ = false, lineDrawing_ = false;
  std::vector<std::string> faults_;
};

}  // namespace tolvex::testing
