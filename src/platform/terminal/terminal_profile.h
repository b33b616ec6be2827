#pragma once
// What the front needs to know of a terminal, as plain data: the strings that enter and leave the
// program's screen, set attributes and colours, move the cursor, erase and draw lines, and the flags that
// say how the terminal behaves. Where a capability has the ANSI (ECMA-48) form, the renderer writes it
// itself with any parameters and combines attributes and colours in one SGR sequence; otherwise it asks
// the description through the expanders.
#include <array>
#include <functional>
#include <string>

namespace tolvex::platform {

class TerminalDescription;

struct TerminalProfile {
  // Entering and leaving.
  std::string enterScreen, leaveScreen;  // smcup, rmcup: the alternate screen
  std::string keypadOn, keypadOff;       // smkx, rmkx
  std::string hideCursor, showCursor;    // civis, cnorm
  std::string enableLineDrawing;         // enacs
  std::string clearScreen;               // clear: home and erase all
  std::string bell, flash;               // bel, flash

  // Attributes and colours.
  std::string reset;                            // sgr0
  std::string bold, blink, reverse, underline;  // bold, blink, rev, smul
  std::string lineDrawingOn, lineDrawingOff;    // smacs, rmacs
  std::array<char, 128> lineDrawing{};          // acsc: the terminal's character for each VT100 one
  int colours = 0;                              // colors (0 without)
  bool ansiAttributes = false;                  // sgr0, bold, blink, rev, smul (those it has) are the ANSI SGR forms
  bool ansiColours = false;                     // setaf and setab are the ANSI forms 30+n / 90+n-8 and 40+n
  std::function<std::string(int)> foreground, background;  // setaf, setab expanded

  // Cursor movement; the ANSI flags tell which parameterised moves the renderer may write itself.
  std::function<std::string(int row, int column)> place;  // cup, rows and columns counted from 0
  bool ansiPlace = false;                                 // cup is CSI row;column H
  bool ansiColumn = false, ansiRow = false;               // hpa (CSI n G), vpa (CSI n d)
  bool ansiRight = false, ansiLeft = false;               // cuf (CSI n C), cub (CSI n D)
  bool ansiDown = false, ansiUp = false;                  // cud (CSI n B), cuu (CSI n A)
  std::string carriageReturn, down, left, right, up;      // cr, cud1, cub1, cuf1, cuu1

  // Erasing and repeating.
  std::string eraseLine;             // el: to the end of the line
  std::string eraseBelow;            // ed: to the end of the screen
  bool ansiEraseCharacters = false;  // ech is CSI n X
  bool ansiRepeat = false;           // rep is the character, then CSI n-1 b
  bool backColourErase = false;      // bce: erasing fills with the background colour in force

  // Behaviour.
  bool autoMargins = false;     // am: writing the last column wraps
  bool newlineGlitch = false;   // xenl: the wrap waits for the next character
  bool moveInStandout = false;  // msgr: moving keeps attributes harmlessly

  bool CombinedSgr() const { return ansiAttributes && (colours == 0 || ansiColours); }
};

// The profile of a description; it asks the description (which must outlive it) for what it expands.
TerminalProfile ProfileOf(const TerminalDescription& description);

}  // namespace tolvex::platform
