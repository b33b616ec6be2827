#pragma once
// The lines of the two fatal exits, at the bottom of the frame: the ECode error line of a failed file
// service, and the request to write the error down after a failed record store.
#include <cstdint>
#include <string>

#include "screen/console.h"

namespace tolvex::control {

// A number as the fatal line writes it: a blank before it when it is 0 or more.
std::string NumberText(std::int32_t number);

// "ECode error: <code>, Element: <element>" centred on row 22, rows 21 to 23 cleared first.
void ShowECodeError(screen::Console& console, std::int16_t code, std::int16_t element);
// The two lines of the error report on rows 22 and 23; the caller pauses for them.
void ShowErrorReport(screen::Console& console);
// "Unable to use Setmem" at row 22, column 30, with a line end, in the current colours.
void ShowSetmemFailure(screen::Console& console);

inline constexpr std::int16_t kErrorReportSeconds = 15;

}  // namespace tolvex::control
