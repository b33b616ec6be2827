#pragma once
// One run of TOLVEX on a PC: start-up, the main sequence, the fatal exits and the one way out, Shutdown.
// The run works on a ProgramState that its caller makes afresh for it.
//
// The run's ordinary ends (the main sequence's last step, the usage screen) carry out Shutdown and return
// up to Run like any call; only the fatal exits, which may come from deep inside the table or the editor,
// leave by unwinding (Exits::Shutdown). Either way Shutdown's steps are the same and happen once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "channels/channel_table.h"
#include "channels/file_services.h"
#include "control/program_state.h"
#include "editor/editor.h"
#include "platform/pc/pc.h"
#include "run/exits.h"
#include "screen/console.h"
#include "screen/keyboard_input.h"

namespace tolvex::control {

inline constexpr const char* kTitleLines[3] = {
    "TOLVEX, version 1.00, compiled Debember 19, 1992",
    "another utility for SysOps from the Quillmere BBS",
    "by Venholt",
};

class Program final : public run::Exits {
 public:
  Program(platform::Pc& pc, ProgramState& state);

  // Runs the program on a command tail and returns its exit status once Shutdown has ended the run.
  int Run(std::string_view commandTail);
  // What the run has to tell the operator once the screen is gone, a line each.
  const std::vector<std::string>& Notes() const { return notes_; }

  // Each ends the run: it returns once Shutdown has been carried out, or leaves through a fatal exit.
  void StartUp(std::string_view commandTail);
  void ShowUsage();
  void MainSequence();
  [[noreturn]] void ECodeErrorExit() override;
  [[noreturn]] void ErrorReportExit() override;
  [[noreturn]] void SetmemExit() override;
  [[noreturn]] void Shutdown() override;

 private:
  // Looks the file up; on success its stamp is the date, a blank, and the hours and minutes.
  bool FileStamp(const std::string& name, std::string& stamp);
  // The usage screen for a name that the directory search did not find, with a note that says so.
  void NotFound(std::string_view typedName);
  // Shutdown's steps: the table freed, the files closed, the screen left for DOS's prompt.
  void EndRun();
  // The update's wait for another program's lock, told while it lasts.
  void ShowLockWait(int file);
  void ClearLockWait();

  platform::Pc& pc_;  // only to show the screen before long work
  run::RunState& run_;
  editor::EditorState& editing_;
  std::vector<std::string> notes_;
  screen::Console console_;
  screen::KeyInput keys_;
  channels::FileServices files_;
  channels::ChannelTable table_;
  editor::Editor editor_;
};

}  // namespace tolvex::control
