/*
 * Fits the fixed-width PC screen to a terminal's size and words the refusals; ViewOf and TooSmall
 * test the same two minimums, so a size without a view has a message.
 */
#include "platform/terminal/terminal_view.h"

#include <algorithm>

#include "platform/pc/text_screen.h"

namespace tolvex::platform {
namespace {

std::string SizeText(int columns, int rows) { return std::to_string(columns) + " x " + std::to_string(rows); }

}  // namespace

// A 24-row terminal still gets a 25-row screen; ViewOf then cuts the bottom row from what is
// shown.
int ScreenRowsFor(TerminalSize size) { return std::clamp(size.rows, 25, kMaxRows); }

std::optional<View> ViewOf(TerminalSize size, int screenRows) {
  if (size.columns < kLeastColumns || size.rows < kLeastRows) return std::nullopt;
  // A window enlarged to 50 rows during a 25-row run still shows 25.
  return View{std::min(size.rows, screenRows), std::min(size.columns, kColumns)};
}

std::optional<std::string> TooSmall(TerminalSize size) {
  if (size.columns >= kLeastColumns && size.rows >= kLeastRows) return std::nullopt;
  return "the terminal must be at least " + SizeText(kLeastColumns, kLeastRows) + " (columns x rows); it is " +
         SizeText(size.columns, size.rows) +
         ". Make it larger with the terminal's own size setting, or with `resize -s 25 80`, and start again";
}

std::string EnlargeNotice(TerminalSize size) {
  return "Please make this window larger:\nTOLVEX needs at least " + SizeText(kLeastColumns, kLeastRows) +
         ",\nthis window is " + SizeText(size.columns, size.rows) + ".";
}

}  // namespace tolvex::platform
