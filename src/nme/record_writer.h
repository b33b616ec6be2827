#pragma once
// Writing records into a channel file by the editor's rules, made safe against what the host can do:
// - only after checking that the name still designates the file that was read;
// - each record as its 11 bytes in one positioned write, in ascending order, with the room for it reserved
//   first, so that a full disk refuses a record before any byte of it is written;
// - a write that fails, in full or in part, is undone (the old bytes written back, the old length restored),
//   so no record is ever left torn; the records before it stay written;
// - the file flushed to disk and closed at the end.
// The caller holds the termination signals meanwhile (signal_hold.h).
#include <span>
#include <string>

#include "nme/channel_file.h"
#include "nme/io.h"

namespace tolvex::nme {

struct RecordChange {
  int channel = 0;
  std::string record;  // the 11 bytes
};

// Writes the changes and closes the file; throws Failure, naming the file and the channel, when the host
// refuses.
void WriteRecords(Io& io, ChannelFile& file, std::span<const RecordChange> changes);

// Throws Failure unless the name still designates the file that was opened.
void CheckStillTheFile(Io& io, const ChannelFile& file);

}  // namespace tolvex::nme
