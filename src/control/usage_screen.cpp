/*
 * Prints the calling help at fixed rows and turns a failed file search into a sentence for the
 * user. The two functions share no state: one writes to the console, the other only builds a
 * string from the typed name and the search's code.
 */
#include "control/usage_screen.h"

#include <utility>

#include "channels/file_services.h"
#include "control/code_words.h"
#include "platform/pc/dos_files.h"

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

std::string NotFoundNote(std::string_view typedName, std::int16_t code) {
  const std::string name = std::string(typedName) + " was not found: ";
  namespace dos_error = platform::dos_error;
  using channels::DosErrorCode;
  // The order decides which reason is told: a dot name in a directory that does not exist gets
  // this message, not the one about hidden files.
  if (code == DosErrorCode(dos_error::PathNotFound)) return name + "a directory on its path does not exist";
  if (platform::CountsAsHidden(typedName))
    return name + "files whose names begin with a dot count as hidden, and hidden files are not opened";
  // Both codes are told alike, as no such file; a code not caught by now is shown with its label
  // in the last message.
  if (code == DosErrorCode(dos_error::FileNotFound) || code == DosErrorCode(dos_error::NoMoreFiles))
    return name + "there is no ordinary file of that name";
  return name + "its directory cannot be read (" + CodeLabel(CodeSource::FileServices, code) + ")";
}

}  // namespace tolvex::control
