/*
 * Puts one-line messages on the screen and turns the answer to the update question into yes or no.
 */
#include "control/run_messages.h"

#include <string>

#include "platform/host/lock_wait.h"

namespace tolvex::control {

void ShowMessage(screen::Console& console, int row, screen::ColourPair colours, std::string_view text) {
  console.Locate(row, 1);
  console.SetColours(colours);
  console.ShowCentred(text);
}

std::string LockWaitMessage(std::string_view fileName, int waitMilliseconds) {
  return "Waiting up to " + platform::SecondsWords(waitMilliseconds) + " for the lock of " + std::string(fileName);
}

bool AskToUpdate(screen::Console& console, screen::KeyInput& keys) {
  ShowMessage(console, kQuestionRow, screen::colours::Bright, "Changes were made ... OK to update files? [Y/n]: ");
  // ENTER is allowed beside the letters, and as the test is for N alone, it counts as the Y that
  // the prompt offers.
  std::string allowed = "YN\r";
  // Cancelled is not looked at: only N keeps the files as they were.
  return keys.AskKey(allowed) != "N";
}

}  // namespace tolvex::control
