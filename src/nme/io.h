#pragma once
// What every command of nme works with: the host it runs on, the signals that would end it, its two
// output streams, where relative names start, standard input and the editor; and the exit statuses it
// ends with.
#include <optional>
#include <string>

#include "nme/text_out.h"
#include "platform/host/editor_host.h"
#include "platform/host/held_signals.h"
#include "platform/host/host_files.h"
#include "platform/host/lock_wait.h"

namespace tolvex::nme {

struct Io {
  platform::HostFileSystem& files;
  platform::TerminationSignals& signals;
  TextOut& out;
  TextOut& err;
  std::string currentDirectory;                     // where relative names start
  int input = 0;                                    // the descriptor of standard input, read where a file is named "-"
  platform::EditorHost* editors = nullptr;          // where `edit` runs the operator's editor; none: it cannot
  std::optional<std::string> lockWaitSetting = {};  // TOLVEX_LOCK_WAIT as the environment holds it; none: unset
  // How long a writer waits for another program's lock: Main sets it from --wait, else from the setting.
  int lockWaitMilliseconds = platform::kDefaultLockWaitMilliseconds;
};

// Exit statuses, as cmp and diff have them; a signal held while writing ends the run with 128 + its number.
inline constexpr int kSuccess = 0;
inline constexpr int kNegative = 1;  // diff: the files differ; find: no channel found
inline constexpr int kTrouble = 2;

}  // namespace tolvex::nme
