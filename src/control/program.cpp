#include "control/program.h"

#include <algorithm>

#include "control/command_line.h"
#include "platform/pc/host_termination.h"

namespace tolvex::control {

std::string NumberText(std::int32_t number) {
  // Appended rather than joined with +, which GCC 12 at -O3 takes for an overlapping copy (-Wrestrict).
  std::string text(number >= 0 ? " " : "");
  text.append(std::to_string(number));
  return text;
}

Program::Program(platform::Pc& pc)
    : console_(pc),
      keys_(pc, console_),
      store_(pc.Memory()),
      files_(pc.Files()),
      table_(store_, files_, pc.Heap(), console_, run_, *this, ECode),
      editor_(console_, keys_, table_, run_, editing_) {}

int Program::Run(std::string_view commandTail) {
  try {
    StartUp(commandTail);
  } catch (const run::RunEnded& ended) {
    return ended.exitStatus;
  } catch (const platform::HostTermination& termination) {
    // The terminal went away or the run was told to stop while it waited for the operator: nothing has
    // been written (the update never waits), so the changes are dropped as with ESC.
    ReleaseResources();
    return termination.signal == 0 ? 1 : 128 + termination.signal;
  }
  return 0;
}

void Program::StartUp(std::string_view commandTail) {
  console_.ClearScreen();

  run_.ListAttr = static_cast<std::uint8_t>(screen::MakeAttribute(14, 1));
  run_.CursorAttr = static_cast<std::uint8_t>(screen::MakeAttribute(0, 7));
  run_.DiffMarkAttr = static_cast<std::uint8_t>(screen::MakeAttribute(4, 7));
  run_.ChannelNumberFormat = "#,###";

  run_.TableCapacity = 6144;
  run_.ChangeFlags.assign(static_cast<std::size_t>(run_.TableCapacity) + 1, 0);

  console_.DrawFrame({kTitleLines[0], kTitleLines[1], kTitleLines[2]});

  const auto names = SplitCommandTail(commandTail);
  if (!names) ShowUsage();
  run_.FileName1 = names->FileName1;
  run_.FileName2 = names->FileName2;

  if (!FileStamp(run_.FileName1, run_.FileStamp1)) ShowUsage();
  if (!run_.FileName2.empty()) {
    if (!FileStamp(run_.FileName2, run_.FileStamp2)) ShowUsage();
    run_.CompareMode = true;
  }

  run_.DisplayName1 = DisplayNameOf(run_.FileName1);
  run_.DisplayName2 = DisplayNameOf(run_.FileName2);

  MainSequence();
}

bool Program::FileStamp(const std::string& name, std::string& stamp) {
  std::int16_t attribute = 32;
  std::string timeText = "  :  :  ";
  std::string dateText = "  /  /  ";
  std::int32_t size = 0;
  std::string foundName(13, ' ');
  files_.FindEntry(attribute, timeText, dateText, size, name + '\0', foundName, 1, ECode);
  if (ECode != 0) return false;
  stamp = dateText + " " + timeText.substr(0, 5);
  return true;
}

void Program::ShowUsage() {
  console_.WorkForeground = 15;
  console_.WorkBackground = 0;
  console_.SetColours();
  static constexpr std::pair<int, const char*> kUsage[] = {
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
  for (const auto& [row, text] : kUsage) {
    console_.Locate(row, 10);
    console_.Print(text, true);
  }
  console_.PauseSeconds(5);
  Shutdown();
}

void Program::ShowMessage(int row, bool bright, std::string text) {
  console_.Locate(row, 1);
  console_.WorkForeground = bright ? 15 : 7;
  console_.WorkBackground = 0;
  console_.SetColours();
  console_.MessageText = std::move(text);
  console_.ShowCentred();
}

void Program::MainSequence() {
  table_.AllocateChannelTable();
  table_.InitChannelTable();

  table_.OpenChannelFile(1);
  const std::string first = run_.CompareMode ? "Reading file 1" : "Reading file data";
  ShowMessage(8, true, first);
  console_.Machine().ShowScreen();  // a long load shows its message while it runs
  table_.LoadChannelFile(1);
  ShowMessage(8, false, first);

  if (run_.CompareMode) {
    table_.OpenChannelFile(2);
    ShowMessage(10, true, "Reading file 2");
    console_.Machine().ShowScreen();
    table_.LoadChannelFile(2);
    ShowMessage(10, false, "Reading file 2");
  }

  console_.PauseSeconds(1);
  console_.ClearRows(6, 23);

  editor_.RunEditor();

  console_.ClearRows(8, 22);

  std::string closing;
  if (editing_.AbortRequested) {
    closing = "TOLVEX operation cancelled at your request - exiting.";
  } else {
    const auto& flags = run_.ChangeFlags;
    const bool changed = std::any_of(flags.begin() + 1, flags.begin() + run_.TableCapacity + 1,
                                     [](std::int16_t flag) { return flag != 0; });
    if (!changed) {
      closing = "No entries were changed ... normal exit.";
    } else {
      ShowMessage(12, true, "Changes were made ... OK to update files? [Y/n]: ");
      std::string allowed = "YN\r";
      const std::string answer = keys_.AskKey(allowed);
      if (answer == "N") {
        closing = "Changes were NOT saved, at your request";
      } else {
        // ESC at this question writes the changes like Y.
        table_.UpdateChannelFiles();
        closing = "Files have been updated.";
      }
    }
  }

  table_.CloseChannelFile(1);
  table_.CloseChannelFile(2);

  ShowMessage(14, true, closing);
  Shutdown();
}

void Program::ECodeErrorExit() {
  console_.ClearRows(21, 23);
  console_.Locate(22, 1);
  console_.MessageText = "ECode error:" + NumberText(ECode) + ", Element:" + NumberText(table_.CurrentElement);
  console_.ShowCentred();
  Shutdown();
}

void Program::ErrorReportExit() {
  console_.ClearRows(22, 23);
  console_.Locate(22, 1);
  console_.MessageText = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
  console_.ShowCentred();
  console_.Locate(23, 1);
  console_.MessageText = " Program will terminate in 15 seconds - or strike any key ";
  console_.ShowCentred();
  console_.PauseSeconds(15);
  Shutdown();
}

void Program::ReleaseResources() {
  if (table_.TableStore > 0) {
    std::int32_t size = 0;
    store_.StoreControl(3, table_.TableStore, size, 0, ECode);
    table_.TableStore = 0;
  }
  for (std::int16_t* handle : {&table_.FileHandle1, &table_.FileHandle2}) {
    if (*handle == 0) continue;
    std::int16_t ignored = 0;
    files_.CloseHandle(*handle, ignored);
    *handle = 0;
  }
}

void Program::Shutdown() {
  ReleaseResources();
  console_.SetWindow(1, console_.ScreenRows);
  console_.Locate(console_.ScreenRows, 79);
  console_.SetColoursDirect(7, 0);
  console_.Print("", true);
  throw run::RunEnded{0};
}

}  // namespace tolvex::control
