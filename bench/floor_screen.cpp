// The floor for the start-up figure: start curses, draw one 80 x 25 screen laid out like the editor's
// (double frame, title lines, headers, 15 list rows in the list colours, two help rows), show it, leave.
// Only the C library and curses: a C++ library loaded for nothing would raise the floor.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

enum Pair : short { kNormal = 1, kHeader, kList, kCursor, kMarker };

void Put(int row, int column, const char* utf8, short pair) {
  attrset(COLOR_PAIR(pair));
  mvaddstr(row - 1, column - 1, utf8);
}

// The glyph `times` times between two others, in `out`.
const char* Line(char* out, const char* left, const char* glyph, int times, const char* right) {
  out[0] = '\0';
  std::strcat(out, left);
  for (int i = 0; i < times; ++i) std::strcat(out, glyph);
  return std::strcat(out, right);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  start_color();
  init_pair(kNormal, COLOR_WHITE, COLOR_BLACK);
  init_pair(kHeader, COLOR_BLUE, COLOR_WHITE);
  init_pair(kList, COLOR_YELLOW, COLOR_BLUE);
  init_pair(kCursor, COLOR_BLACK, COLOR_WHITE);
  init_pair(kMarker, COLOR_RED, COLOR_WHITE);

  char bar[80 * 4];
  Put(1, 1, Line(bar, "╔", "═", 77, "╗"), kNormal);
  Put(25, 1, Line(bar, "╚", "═", 77, "╝"), kNormal);
  for (int row = 2; row <= 24; ++row) {
    Put(row, 1, "║", kNormal);
    Put(row, 79, "║", kNormal);
  }
  Put(2, 16, "TOLVEX, version 1.00, compiled Debember 19, 1992", kNormal);
  Put(3, 15, "another utility for SysOps from the Quillmere BBS", kNormal);
  Put(4, 35, "by Venholt", kNormal);
  Put(5, 1, Line(bar, "╠", "═", 77, "╣"), kNormal);

  char line[96];
  std::snprintf(line, sizeof line, "%-77s",
                "           ASSIGNED                 CHANNELS.NME             OTHERBBS.NME");
  Put(6, 2, line, kHeader);
  std::snprintf(line, sizeof line, "%-77s",
                "           CHANNEL                 12/23/24 09:34           12/23/24 09:34");
  Put(7, 2, line, kHeader);
  for (int i = 0; i < 15; ++i) {
    const int channel = i + 1, row = 8 + i;
    std::snprintf(line, sizeof line, "%5d:            ", channel);
    Put(row, 13, line, kList);
    std::snprintf(line, sizeof line, " NEWS%-6d ", channel);
    Put(row, 30, line, i == 0 ? kCursor : kList);
    if (channel % 3 == 0) Put(row, 46, "  ≈  ", kMarker);
    else Put(row, 46, "     ", kList);
    std::snprintf(line, sizeof line, " TECH%-6d ", channel);
    Put(row, 55, line, kList);
  }
  Put(23, 2, " Scroll with ↑ ↓ [PgUp] [PgDn] [HOME] [END]     [F10] = exit  [ESC] = ABORT  ", kHeader);
  Put(24, 2, "  [TAB] = chg col   ← → = Copy Entry   [INS] = Edit    [DEL] = remove entry  ", kHeader);
  refresh();
  endwin();
  return 0;
}
