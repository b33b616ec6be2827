#pragma once
// The commands that write: set, clear, copy and apply (merge and edit write through WriteChanges too). Each works out
// the records that change (a channel that already holds the very 11 bytes, or for apply the very name, is left alone),
// then shows them
// (--dry-run) or writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nme/channel_file.h"
#include "nme/channel_list.h"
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
// after the backup if asked for; with `cutTo` (merge), the file cut to that length after them.
WriteEnd WriteChanges(Io& io, const Request& request, ChannelFile& file, const std::vector<RecordChange>& changes,
                      std::optional<std::uint64_t> cutTo = std::nullopt);

// How the three sides of a list's conflict are named: the file, the list, its base.
struct ListConflictWords {
  std::string_view file, listed, base;
};
// Says each conflict of a list merge on standard error: after `where` (the list), its line and channel,
// `what` happened, and the three names.
void TellListConflicts(Io& io, const std::vector<ListConflict>& conflicts, const std::string& where,
                       std::string_view what, const ListConflictWords& words);

}  // namespace tolvex::nme
