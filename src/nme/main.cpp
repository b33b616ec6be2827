// nme: the CHANNELS.NME files of TOLVEX from the shell. Wires the real host, the process's signals and the
// standard streams to the program.
#include <string_view>
#include <vector>

#include "nme/nme.h"
#include "platform/host/editor_host.h"
#include "platform/host/held_signals.h"
#include "platform/host/host_files.h"
#include "platform/host/lock_wait.h"

int main(int argc, char** argv) {
  namespace platform = tolvex::platform;
  const platform::MissingStreams missing = platform::OpenMissingStandardStreams();
  platform::HeldSignals signals;  // first: what is ignored now stays ignored
  platform::IgnoreFileSizeSignal();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  platform::PosixFileSystem files;
  // A stream the process was started without has /dev/null under its number, which nme never takes for
  // it: no descriptor (-1) makes each use of it fail, as it would with the number closed.
  const auto fdOf = [](bool isMissing, int fd) { return isMissing ? -1 : fd; };
  tolvex::nme::HostOut out(files, fdOf(missing.output, 1)), err(files, fdOf(missing.error, 2));
  platform::PosixEditorHost editors;
  tolvex::nme::Io io{files,
                     signals,
                     out,
                     err,
                     files.CurrentDirectory(),
                     fdOf(missing.input, 0),
                     &editors,
                     platform::LockWaitSetting()};
  const int status = tolvex::nme::Main(arguments, io);
  // A signal held while writing, or one that ended `edit`, ends the process once the file is whole (or
  // untouched) and everything is said, so that a shell loop stops on it as on any other program.
  int signal = signals.Arrived();
  if (signal == 0) signal = editors.Told();
  if (signal != 0) platform::EndBySignal(signal);
  return status;
}
