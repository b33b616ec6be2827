#pragma once
// The notes a run leaves for after its screen is gone: what failed, in plain words, with the file, the
// stage and what was and was not written; that a piece at a file's end became part of a record; and that
// two names were one file. The terminal says each on standard error behind "tolvex: ".
//
// A file is named by its display name (what the header showed), or by its name as the program took it
// from the command line (upper-cased, with its directory) when its display name is empty or, in
// comparison mode, the same as the other file's while the whole names differ; by its name as typed when
// the two names differ only in case.
#include <string>

#include "channels/channel_table.h"
#include "run/run_state.h"

namespace tolvex::control {

std::string NoteName(const run::RunState& run, int file);

// After the ECode line: the code in the run's ECode, the stage the table was at.
std::string FileFailureNote(const run::RunState& run, const channels::ChannelTable& table);
// After the error report: the record store's code in the run's ECode.
std::string StoreFailureNote(const run::RunState& run, const channels::ChannelTable& table);
// After "Unable to use Setmem".
std::string SetmemNote();
// When the update wrote beyond the piece of fewer than 11 bytes at a file's end, which is now part of a
// record; empty when it did not.
std::string PieceTakenInNote(const run::RunState& run, const channels::ChannelTable& table, int file);
// When both names of comparison mode were one file and the update wrote to it.
std::string SameFileNote(const run::RunState& run);

}  // namespace tolvex::control
