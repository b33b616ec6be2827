#pragma once
// nme: the CHANNELS.NME files from the shell. Main is the whole program but for the host it runs on, which
// main.cpp hands it, so that tests run it in-process over real files and a host that fails on demand.
#include <span>
#include <string>
#include <string_view>

#include "nme/text_out.h"
#include "platform/pc/held_signals.h"
#include "platform/pc/host_files.h"

namespace tolvex::nme {

struct Io {
  platform::HostFileSystem& files;
  platform::TerminationSignals& signals;
  TextOut& out;
  TextOut& err;
  std::string currentDirectory;  // where relative names start
};

// Exit statuses, as cmp and diff have them; a signal held while writing ends the run with 128 + its number.
inline constexpr int kSuccess = 0;
inline constexpr int kNegative = 1;  // diff: the files differ; find: no channel found
inline constexpr int kTrouble = 2;

// Runs one command line (the arguments after the program's name) and gives the exit status.
int Main(std::span<const std::string_view> arguments, Io& io);

}  // namespace tolvex::nme
