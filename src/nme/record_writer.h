#pragma once
// Writing records into a channel file by the editor's rules, made safe against what the host can do and
// against other writers:
// - only with the file's lock held (ChannelFile takes it before the read) and after checking that the name
//   still designates the file that was read;
// - only after reading back the records about to be written, one read for each stretch of nearby ones: a
//   record that another program changed since nme read it, and that does not hold already what nme is to
//   write, stops the run before anything is written;
// - each record as its 11 bytes in one positioned write, in ascending order, with the room for it reserved
//   first, so that a full disk refuses a record before any byte of it is written;
// - a write that fails part of the way is undone (the bytes it wrote put back as they were, the old length
//   restored), so no record is ever left torn; the records before it stay written;
// - the file flushed to disk, the name checked again (a file renamed over it meanwhile took none of the
//   records, which is a failure, never a success) and the file closed at the end.
// The caller holds the termination signals meanwhile (signal_hold.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "nme/channel_file.h"
#include "nme/io.h"

namespace tolvex::nme {

struct RecordChange {
  int channel = 0;
  std::string record;  // the 11 bytes; fewer only for a piece at the file's end, as merge carries one
};

// Checks that the name still designates the file and that the records to be changed still hold what was
// read, or already what they are to hold; then writes the changes and closes the file. Throws Failure, saying
// which channels another program changed and what they hold now, or naming the file and the channel when the
// host refuses. With `cutTo` (merge, of a file read whole), the file is cut to that length after the last
// record, once the end that goes is checked to be as it was read.
void WriteRecords(Io& io, ChannelFile& file, std::span<const RecordChange> changes,
                  std::optional<std::uint64_t> cutTo = std::nullopt);

// Whether the name still designates the file that was opened.
bool StillTheFile(Io& io, const ChannelFile& file);
// Throws Failure unless it does.
void CheckStillTheFile(Io& io, const ChannelFile& file);

}  // namespace tolvex::nme
