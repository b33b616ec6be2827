#pragma once
// The commands that only read: list, diff, get and find. Each gives the exit status; trouble is thrown as
// Failure.
#include "nme/io.h"
#include "nme/request.h"

namespace tolvex::nme {

int RunList(Io& io, const Request& request);
int RunDiff(Io& io, const Request& request);
int RunGet(Io& io, const Request& request);
int RunFind(Io& io, const Request& request);

}  // namespace tolvex::nme
