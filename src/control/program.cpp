/*
 * Takes a run from the command tail to its last line on the screen. StartUp checks the names and
 * hands over to MainSequence, which loads the table, runs the editor, writes the changes if the
 * operator agrees and closes the files. A normal run returns through EndRun; the fatal exits add a
 * note, show their lines and leave through Shutdown, whose exception Run turns into the exit
 * status. What is to be said after the screen is gone gathers in notes_ on the way.
 */
#include "control/program.h"

#include <algorithm>

#include "channels/channel_record.h"
#include "control/command_line.h"
#include "control/failure_notes.h"
#include "control/fatal_screens.h"
#include "control/run_messages.h"
#include "control/usage_screen.h"
#include "editor/editor_screen.h"
#include "platform/pc/host_termination.h"
#include "screen/colours.h"

namespace tolvex::control {

namespace colours = screen::colours;

Program::Program(platform::Pc& pc, ProgramState& state)
    : pc_(pc),
      run_(state.run),
      editing_(state.editing),
      console_(pc, state.screen),
      keys_(pc, console_, state.screen),
      files_(pc.Files()),
      table_(state.store, files_, pc.Heap(), run_, state.table, *this),
      editor_(console_, keys_, table_, run_, editing_) {
  // The callbacks hold this object's address, so a Program must stay where it was built while
  // table_ can call them.
  table_.TellLockWaits({[this](int file) { ShowLockWait(file); }, [this] { ClearLockWait(); }});
}

int Program::Run(std::string_view commandTail) {
  try {
    StartUp(commandTail);
  } catch (const run::RunEnded& ended) {
    // EndRun has already run by the time Shutdown throws, so there is nothing left to release
    // here.
    return ended.exitStatus;
  } catch (const platform::HostTermination& termination) {
    // The terminal went away or the run was told to stop while it waited for the operator or for another
    // program's lock: nothing has been written, so the changes are dropped as with ESC.
    table_.Release();
    // Follows the shell's custom for signals: 15 gives 143. A termination without a signal gives
    // 1.
    return termination.signal == 0 ? 1 : 128 + termination.signal;
  }
  return 0;
}

void Program::StartUp(std::string_view commandTail) {
  console_.ClearScreen();

  run_.ListAttr = static_cast<std::uint8_t>(screen::MakeAttribute(colours::List));
  run_.CursorAttr = static_cast<std::uint8_t>(screen::MakeAttribute(colours::Cursor));
  run_.DiffMarkAttr = static_cast<std::uint8_t>(screen::MakeAttribute(colours::Marker));
  run_.channelNumberFormat = editor::kChannelNumberFormat;

  run_.TableCapacity = channels::kLastChannel;
  // One flag more than there are channels, so that a channel number is its own index; element 0
  // stays unused.
  run_.ChangeFlags.assign(static_cast<std::size_t>(run_.TableCapacity) + 1, 0);

  console_.DrawFrame({kTitleLines[0], kTitleLines[1], kTitleLines[2]});

  const auto names = SplitCommandTail(commandTail);
  if (!names) return ShowUsage();
  run_.FileName1 = names->FileName1;
  run_.FileName2 = names->FileName2;

  // A name not found is told as it was typed, once the screen is gone; and where the host holds a name
  // exactly as typed, that is the file, though others differ from it only in case.
  const auto typed = SplitTypedTail(commandTail);
  // Both splits cut the same tail at the same blanks, so typed has a value whenever names has one.
  run_.typedName1 = typed->FileName1;
  run_.typedName2 = typed->FileName2;
  // Both names are checked before the table gets memory or a file is opened, so a mistyped name
  // leads straight to the usage screen.
  if (!FileStamp(run_.typedName1, run_.FileStamp1)) return NotFound(run_.typedName1);
  if (!run_.FileName2.empty()) {
    if (!FileStamp(run_.typedName2, run_.FileStamp2)) return NotFound(run_.typedName2);
    run_.CompareMode = true;
  }

  run_.DisplayName1 = DisplayNameOf(run_.FileName1);
  run_.DisplayName2 = DisplayNameOf(run_.FileName2);

  MainSequence();
}

bool Program::FileStamp(const std::string& name, std::string& stamp) {
  std::int16_t attribute = channels::kOrdinaryFiles;
  std::string timeText = "  :  :  ";
  std::string dateText = "  /  /  ";
  std::int32_t size = 0;
  std::string foundName(13, ' ');
  files_.FindEntry(attribute, timeText, dateText, size, name + '\0', foundName, channels::FindMode::First, run_.ECode);
  // On failure the stamp is left as it was and run_.ECode keeps the code, which NotFound puts into
  // its note.
  if (run_.ECode != 0) return false;
  // The first 5 characters of the time are hours and minutes; the seconds are dropped.
  stamp = dateText + " " + timeText.substr(0, 5);
  return true;
}

void Program::NotFound(std::string_view typedName) {
  notes_.push_back(NotFoundNote(typedName, run_.ECode));
  ShowUsage();
}

// Returns normally instead of throwing, so a run that ends here has exit status 0.
void Program::ShowUsage() {
  ShowUsageText(console_);
  console_.PauseSeconds(kUsageSeconds);
  EndRun();
}

// No step checks a code. A fatal exit ends in Shutdown, whose throw skips the remaining steps, so
// each step can count on those before it.
void Program::MainSequence() {
  table_.AllocateChannelTable();
  table_.InitChannelTable();

  table_.OpenChannelFile(1);
  const std::string_view first = run_.CompareMode ? kReadingFile1 : kReadingFileData;
  ShowMessage(console_, kReadingRow1, colours::Bright, first);
  pc_.ShowScreen();  // a long load shows its message while it runs
  table_.LoadChannelFile(1);
  ShowMessage(console_, kReadingRow1, colours::Normal, first);

  if (run_.CompareMode) {
    table_.OpenChannelFile(2);
    ShowMessage(console_, kReadingRow2, colours::Bright, kReadingFile2);
    pc_.ShowScreen();
    table_.LoadChannelFile(2);
    ShowMessage(console_, kReadingRow2, colours::Normal, kReadingFile2);
  }

  console_.PauseSeconds(1);
  console_.ClearRows(6, 23);

  editor_.RunEditor();

  console_.ClearRows(8, 22);

  std::string_view closing;
  if (editing_.AbortRequested) {
    closing = kCancelled;
  } else {
    // A next set flag beyond the capacity means that no channel was changed. The question about
    // updating is then not asked.
    const bool changed =
        run_.TableCapacity >= 1 && run_.ChangeFlags.NextSet(1) <= static_cast<std::size_t>(run_.TableCapacity);
    if (!changed) {
      closing = kNoChanges;
    } else if (!AskToUpdate(console_, keys_)) {
      closing = kNotSaved;
    } else {
      table_.UpdateChannelFiles();
      closing = kUpdated;
    }
  }

  // Closing comes before the closing message, so a failure here ends in the error exit and not
  // under a line saying the files were updated.
  table_.CloseChannelFile(1);
  table_.CloseChannelFile(2);

  ShowMessage(console_, kClosingRow, colours::Bright, closing);
  EndRun();
}

void Program::ShowLockWait(int file) {
  ShowMessage(console_, kLockWaitRow, colours::Bright, LockWaitMessage(NoteName(run_, file), table_.LockWait()));
  pc_.ShowScreen();  // shown while the wait lasts
}

void Program::ClearLockWait() { console_.ClearRows(kLockWaitRow, kLockWaitRow); }

void Program::ECodeErrorExit() {
  // The note is built first, while the table still holds the failed operation; Shutdown releases
  // the table.
  notes_.push_back(FileFailureNote(run_, table_));
  ShowECodeError(console_, run_.ECode, table_.CurrentElement());
  Shutdown();
}

void Program::ErrorReportExit() {
  notes_.push_back(StoreFailureNote(run_, table_));
  ShowErrorReport(console_);
  // The pause must come before Shutdown, which gives the screen back to DOS.
  console_.PauseSeconds(kErrorReportSeconds);
  Shutdown();
}

void Program::SetmemExit() {
  notes_.push_back(SetmemNote());
  ShowSetmemFailure(console_);
  Shutdown();
}

void Program::Shutdown() {
  // Must run before the throw, since Run's handler only passes the status on.
  EndRun();
  throw run::RunEnded{0};
}

void Program::EndRun() {
  // The notes ask the table what was written, so they are gathered before Release. They follow a
  // failure note already in the list.
  for (const int file : {1, 2})
    if (std::string note = PieceTakenInNote(run_, table_, file); !note.empty()) notes_.push_back(std::move(note));
  // Two names for one file matter only once something was written; a cancelled run gets no such
  // note.
  if (table_.NamesOneFile() && table_.RecordsWritten(1) + table_.RecordsWritten(2) > 0)
    notes_.push_back(SameFileNote(run_));
  table_.Release();
  // Later output scrolls the whole screen; the line end on the last row leaves a blank row for DOS.
  console_.SetWindow(1, console_.ScreenRows());
  console_.Locate(console_.ScreenRows(), 79);
  console_.SetColoursDirect(colours::Dos);
  console_.Print("", true);
}

}  // namespace tolvex::control
