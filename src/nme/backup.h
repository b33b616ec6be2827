#pragma once
// --backup: a copy of the channel file as it is, under its name with ".BAK" added (--backup=numbered: ".BAK.1",
// ".BAK.2", ... the next number each time), with its owner, group, permission bits and time stamps, its
// holes left as holes, flushed to disk before anything of the file itself is written. An existing backup is
// replaced only when asked, and then only by a whole copy made beside it first; a copy that fails half-way,
// or that a termination signal stops, is taken away again.
#include "nme/channel_file.h"
#include "nme/io.h"
#include "nme/request.h"

namespace tolvex::nme {

// Throws Failure when the backup cannot be made; then nothing has been written to the file. False when a
// termination signal arrived while it was made (the signals are held): the partial backup is gone, and the
// run ends for the signal with nothing written.
bool MakeBackup(Io& io, const ChannelFile& file, Backup backup);

// Throws the Failure that MakeBackup meets when the backup's name is taken and may not be replaced: what a
// dry run checks.
void CheckBackupName(Io& io, const ChannelFile& file, Backup backup);

}  // namespace tolvex::nme
