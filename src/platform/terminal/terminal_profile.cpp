/*
 * Condenses a terminal description into a profile of strings to send, flags and expanding
 * functions. For each parameterised capability the helpers find out whether it produces the plain
 * ANSI sequence, first by comparing its text with the usual forms, then by expanding samples; the
 * profile records the answer as a flag. ProfileOf gathers these answers with the plain strings.
 * The functions it stores refer to the description, which must therefore outlive the profile and
 * its copies.
 */
#include "platform/terminal/terminal_profile.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/terminal/terminal_description.h"

namespace tolvex::platform {
namespace {

std::string Csi(int number, char final) { return "\033[" + std::to_string(number) + final; }

// Whether a parameterised move, tried on a few values, is CSI n followed by `final`: known at once for the
// form almost every description writes.
bool AnsiMove(const TerminalDescription& description, const char* name, char final, int offset) {
  const std::string capability = WithoutDelays(description.RawString(name));
  // An absent capability is never ANSI, so a true flag also says that the terminal has the move.
  if (capability.empty()) return false;
  if (capability == std::string("\033[") + (offset == 1 ? "%i" : "") + "%p1%d" + final) return true;
  for (const int n : {0, 1, 9, 41, 101})
    if (description.ExpandString(capability, n) != Csi(n + offset, final)) return false;
  return true;
}

bool AnsiPlace(const TerminalDescription& description) {
  const std::string capability = WithoutDelays(description.RawString("cup"));
  if (capability.empty()) return false;
  if (capability == "\033[%i%p1%d;%p2%dH") return true;
  // Row and column differ in most samples, which exposes a swapped order: {4, 9} must give
  // "\033[5;10H", not "\033[10;5H".
  for (const auto& [row, column] : {std::pair{0, 0}, {4, 9}, {23, 78}, {101, 79}})
    if (description.ExpandString(capability, row, column) !=
        "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H")
      return false;
  return true;
}

bool AnsiColours(const TerminalDescription& description, int colours) {
  const std::string setaf = description.RawString("setaf"), setab = description.RawString("setab");
  if (setaf.empty() || setab.empty()) return false;
  // The forms of the 8-colour terminals and of xterm's 256 colours.
  if (setaf == "\033[3%p1%dm" && setab == "\033[4%p1%dm" && colours < 16) return true;
  // This form covers 16 colours and more. The short one above is accepted only below 16, since it
  // would turn colour 9 into "\033[39m" where the bright red is "\033[91m".
  if (setaf == "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m" &&
      setab == "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m")
    return true;
  // Colours 8 to 15 are compared as foregrounds only, 9 being 90 + 9 - 8 = 91. Backgrounds are
  // compared from 0 to 7, so a match found here says nothing about bright backgrounds.
  for (int n = 0; n < (colours >= 16 ? 16 : 8); ++n) {
    const std::string foreground = n < 8 ? Csi(30 + n, 'm') : Csi(90 + n - 8, 'm');
    if (description.ExpandString(setaf, n) != foreground) return false;
    if (n < 8 && description.ExpandString(setab, n) != Csi(40 + n, 'm')) return false;
  }
  return true;
}

// Absent, or exactly the SGR sequence of `number`.
bool AnsiOrAbsent(const std::string& capability, int number) {
  return capability.empty() || capability == Csi(number, 'm');
}

}  // namespace

TerminalProfile ProfileOf(const TerminalDescription& description) {
  TerminalProfile p;
  p.enterScreen = description.String("smcup");
  p.leaveScreen = description.String("rmcup");
  p.keypadOn = description.String("smkx");
  p.keypadOff = description.String("rmkx");
  p.hideCursor = description.String("civis");
  p.showCursor = description.String("cnorm");
  p.enableLineDrawing = description.String("enacs");
  p.clearScreen = description.String("clear");
  p.bell = description.String("bel");
  p.flash = description.String("flash");

  p.reset = description.String("sgr0");
  p.bold = description.String("bold");
  p.blink = description.String("blink");
  p.reverse = description.String("rev");
  p.underline = description.String("smul");
  p.lineDrawingOn = description.String("smacs");
  p.lineDrawingOff = description.String("rmacs");
  const std::string pairs = description.RawString("acsc");
  // Each pair is a VT100 line-drawing character and the terminal's own character for it. A last
  // byte without a partner is left out, and of two pairs for one character the later stands. The
  // unsigned type keeps bytes above 127 from becoming negative indexes.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto vt100 = static_cast<unsigned char>(pairs[i]);
    if (vt100 < p.lineDrawing.size()) p.lineDrawing[vt100] = pairs[i + 1];
  }
  // A negative number counts as no colours, and the colour fields below then keep their defaults.
  p.colours = std::max(0, description.Number("colors"));
  // Searched for inside the string, because sgr0 often does more than reset attributes, such as
  // "\033(B\033[m", which also selects the character set.
  const bool resets = p.reset.find("\033[m") != std::string::npos || p.reset.find("\033[0m") != std::string::npos;
  p.ansiAttributes = resets && AnsiOrAbsent(p.bold, 1) && AnsiOrAbsent(p.blink, 5) && AnsiOrAbsent(p.reverse, 7) &&
                     AnsiOrAbsent(p.underline, 4);
  if (p.colours > 0) {
    p.ansiColours = AnsiColours(description, p.colours);
    const std::string setaf = description.RawString("setaf"), setab = description.RawString("setab");
    // Both functions are set or neither, so having one implies the other.
    if (!setaf.empty() && !setab.empty()) {
      p.foreground = [&description, setaf](int n) { return description.ExpandString(setaf, n); };
      p.background = [&description, setab](int n) { return description.ExpandString(setab, n); };
    }
  }

  const std::string cup = description.RawString("cup");
  // Set even when cup is empty; ansiPlace is false in that case.
  p.place = [&description, cup](int row, int column) { return description.ExpandString(cup, row, column); };
  p.ansiPlace = AnsiPlace(description);
  // hpa and vpa take positions counted from 0 and send them counted from 1, so column 9 is
  // "\033[10G". The relative moves send their count as it is: 9 to the right is "\033[9C".
  p.ansiColumn = AnsiMove(description, "hpa", 'G', 1);
  p.ansiRow = AnsiMove(description, "vpa", 'd', 1);
  p.ansiRight = AnsiMove(description, "cuf", 'C', 0);
  p.ansiLeft = AnsiMove(description, "cub", 'D', 0);
  p.ansiDown = AnsiMove(description, "cud", 'B', 0);
  p.ansiUp = AnsiMove(description, "cuu", 'A', 0);
  p.carriageReturn = description.String("cr");
  p.down = description.String("cud1");
  p.left = description.String("cub1");
  p.right = description.String("cuf1");
  p.up = description.String("cuu1");

  p.eraseLine = description.String("el");
  p.eraseBelow = description.String("ed");
  p.ansiEraseCharacters = AnsiMove(description, "ech", 'X', 0);
  const std::string rep = description.RawString("rep");
  // The character is sent once and then repeated n - 1 times, so five of x are "x\033[4b", 1 + 4
  // cells.
  p.ansiRepeat =
      !rep.empty() && (rep == "%p1%c\033[%p2%{1}%-%db" || description.ExpandString(rep, 'x', 5) == "x\033[4b");
  // With bce, erased cells take the current background colour, so the colour set before an erase
  // shows on the screen.
  p.backColourErase = description.Flag("bce");

  p.autoMargins = description.Flag("am");
  p.newlineGlitch = description.Flag("xenl");
  p.moveInStandout = description.Flag("msgr");
  return p;
}

}  // namespace tolvex::platform
