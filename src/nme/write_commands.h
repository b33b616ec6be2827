#pragma once
// The commands that write: set, clear and copy. Each works out the records that change (a channel that
// already holds the very 11 bytes is left alone), then shows them (--dry-run) or writes them.
#include "nme/io.h"
#include "nme/request.h"

namespace tolvex::nme {

int RunSet(Io& io, const Request& request);
int RunClear(Io& io, const Request& request);
int RunCopy(Io& io, const Request& request);

}  // namespace tolvex::nme
