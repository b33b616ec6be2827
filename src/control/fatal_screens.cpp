/*
 * Draws the last lines of a fatal exit on the bottom rows of the screen. Pausing and ending the
 * run are left to the caller.
 */
#include "control/fatal_screens.h"

#include "control/code_words.h"

namespace tolvex::control {

std::string NumberText(std::int32_t number) {
  // Appended rather than joined with +, which GCC 12 at -O3 takes for an overlapping copy (-Wrestrict).
  std::string text(number >= 0 ? " " : "");
  // A negative number brings its own sign, so 5 gives " 5" and -5 gives "-5".
  text.append(std::to_string(number));
  return text;
}

// Code 261 at element 12 reads "ECode error: 261, Element: 12"; NumberText supplies the blank
// after each colon.
void ShowECodeError(screen::Console& console, std::int16_t code, std::int16_t element) {
  console.ClearRows(21, 23);
  console.Locate(22, 1);
  console.ShowCentred("ECode error:" + NumberText(code) + ", Element:" + NumberText(element));
}

void ShowErrorReport(screen::Console& console) {
  console.ClearRows(22, 23);
  console.Locate(22, 1);
  console.ShowCentred(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  console.Locate(23, 1);
  console.ShowCentred(" Program will terminate in " + std::to_string(kErrorReportSeconds) +
                      " seconds - or strike any key ");
}

void ShowSetmemFailure(screen::Console& console) {
  console.Locate(22, 30);
  console.Print(std::string(kSetmemText), true);
}

}  // namespace tolvex::control
