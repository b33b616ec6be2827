#pragma once
// nme: the CHANNELS.NME files from the shell. Main is the whole program but for the host it runs on, which
// main.cpp hands it, so that tests run it in-process over real files and a host that fails on demand.
#include <span>
#include <string_view>

#include "nme/io.h"

namespace tolvex::nme {

// Runs one command line (the arguments after the program's name) and gives the exit status.
int Main(std::span<const std::string_view> arguments, Io& io);

}  // namespace tolvex::nme
