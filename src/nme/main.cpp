// nme: the CHANNELS.NME files of TOLVEX from the shell. Wires the real host, the process's signals and the
// standard streams to the program.
#include <string_view>
#include <vector>

#include "nme/nme.h"
#include "platform/host/editor_host.h"
#include "platform/host/held_signals.h"
#include "platform/host/host_files.h"

int main(int argc, char** argv) {
  namespace platform = tolvex::platform;
  platform::IgnoreFileSizeSignal();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  platform::PosixFileSystem files;
  platform::HeldSignals signals;
  tolvex::nme::HostOut out(files, 1), err(files, 2);  // standard output and standard error
  platform::PosixEditorHost editors;
  tolvex::nme::Io io{files, signals, out, err, files.CurrentDirectory(), 0, &editors};
  return tolvex::nme::Main(arguments, io);
}
