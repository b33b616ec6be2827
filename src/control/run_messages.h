#pragma once
// The main sequence's messages, each centred on its row: the loading progress, the update question and
// the closing message.
#include <string>
#include <string_view>

#include "screen/colours.h"
#include "screen/console.h"
#include "screen/keyboard_input.h"

namespace tolvex::control {

inline constexpr std::string_view kReadingFile1 = "Reading file 1";
inline constexpr std::string_view kReadingFileData = "Reading file data";
inline constexpr std::string_view kReadingFile2 = "Reading file 2";
inline constexpr int kReadingRow1 = 8, kReadingRow2 = 10, kQuestionRow = 12, kClosingRow = 14;

// While the update waits for a file's lock that another program holds, on the row that the closing
// message takes afterwards.
inline constexpr int kLockWaitRow = kClosingRow;
std::string LockWaitMessage(std::string_view fileName, int waitMilliseconds);

inline constexpr std::string_view kCancelled = "TOLVEX operation cancelled at your request - exiting.";
inline constexpr std::string_view kNoChanges = "No entries were changed ... normal exit.";
inline constexpr std::string_view kNotSaved = "Changes were NOT saved, at your request";
inline constexpr std::string_view kUpdated = "Files have been updated.";

// One message: the cursor to the row, the colours, the text centred.
void ShowMessage(screen::Console& console, int row, screen::ColourPair colours, std::string_view text);

// Asks "Changes were made ... OK to update files? [Y/n]: " on row 12 and waits for Y, N, ENTER or ESC:
// whether to write the changes. ESC at this question writes them like Y.
bool AskToUpdate(screen::Console& console, screen::KeyInput& keys);

}  // namespace tolvex::control
