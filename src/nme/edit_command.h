#pragma once
// nme edit: the list of a channel file in the operator's editor, as crontab -e and visudo have theirs, and
// what changed in it written back.
#include "nme/io.h"
#include "nme/request.h"

namespace tolvex::nme {

int RunEdit(Io& io, const Request& request);

}  // namespace tolvex::nme
