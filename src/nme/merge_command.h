#pragma once
// merge FILE BASE OTHER: what changed from BASE to OTHER, carried into FILE record by record, in the order of
// git merge-file's arguments, so that it serves as git's merge driver for channel files.
#include "nme/io.h"
#include "nme/request.h"

namespace tolvex::nme {

int RunMerge(Io& io, const Request& request);

}  // namespace tolvex::nme
