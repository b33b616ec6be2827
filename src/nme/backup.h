#pragma once
// --backup: a copy of the channel file as it is, under its name with ".BAK" added, with its permission bits
// and time stamps, flushed to disk before anything of the file itself is written. An existing backup is
// replaced only when asked; a copy that fails half-way is taken away again.
#include "nme/channel_file.h"
#include "nme/io.h"

namespace tolvex::nme {

// Throws Failure when the backup cannot be made; then nothing has been written to the file.
void MakeBackup(Io& io, const ChannelFile& file, bool replace);

}  // namespace tolvex::nme
