#pragma once
// The commands that write: set, clear, copy and apply. Each works out the records that change (a channel
// that already holds the very 11 bytes, or for apply the very name, is left alone), then shows them
// (--dry-run) or writes them.
#include <vector>

#include "nme/channel_file.h"
#include "nme/io.h"
#include "nme/record_writer.h"
#include "nme/request.h"

namespace tolvex::nme {

int RunSet(Io& io, const Request& request);
int RunClear(Io& io, const Request& request);
int RunCopy(Io& io, const Request& request);
int RunApply(Io& io, const Request& request);

// How a write ended: the exit status, and whether it got to its end (the changes written or shown, or none
// to write), not stopped by a signal before the first record.
struct WriteEnd {
  int status = kSuccess;
  bool done = true;
};

// The one way the writing commands write: the changes shown (--dry-run) or written with the signals held,
// after the backup if asked for.
WriteEnd WriteChanges(Io& io, const Request& request, ChannelFile& file, const std::vector<RecordChange>& changes);

}  // namespace tolvex::nme
