#include "control/usage_screen.h"

#include <utility>

namespace tolvex::control {
namespace {

constexpr int kUsageColumn = 10;
constexpr std::pair<int, const char*> kUsage[] = {
    {8, "The correct calling syntax for TOLVEX is:"},
    {10, "TOLVEX file1 [file2]"},
    {12, "File1 is required, and may include a DOS drive and path"},
    {13, "specification.  File2 is optional, and if present, will"},
    {14, "enable the comparison display mode of TOLVEX."},
    {16, "TOLVEX will allow you to edit, add, or delete channels from"},
    {17, "your Postlink CHANNELS.NME file."},
    {19, "IMPORTANT: Make a BACKUP copy of your files before using"},
    {20, "           TOLVEX to view or edit them."},
};

}  // namespace

void ShowUsageText(screen::Console& console) {
  console.SetColours(screen::colours::Bright);
  for (const auto& [row, text] : kUsage) {
    console.Locate(row, kUsageColumn);
    console.Print(text, true);
  }
}

}  // namespace tolvex::control
