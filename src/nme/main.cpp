// nme: the CHANNELS.NME files of TOLVEX from the shell. Wires the real host, the process's signals and the
// standard streams to the program.
#include <iostream>
#include <string_view>
#include <vector>

#include "nme/nme.h"
#include "platform/pc/held_signals.h"
#include "platform/pc/host_files.h"

int main(int argc, char** argv) {
  namespace platform = tolvex::platform;
  platform::IgnoreFileSizeSignal();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  platform::PosixFileSystem files;
  platform::HeldSignals signals;
  tolvex::nme::Io io{files, signals, std::cout, std::cerr, files.CurrentDirectory()};
  return tolvex::nme::Main(arguments, io);
}
