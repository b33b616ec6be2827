#pragma once
// Which channels two files name differently, by the editor's marker rule: characters 1 to 10 of the two
// halves compared byte for byte, a channel beyond the end of one file comparing as unassigned there.
// Channel 0, which the editor never shows, and channels beyond 6144 take no part.
#include <vector>

#include "nme/channel_file.h"

namespace tolvex::nme {

std::vector<int> DifferingChannels(const ChannelFile& one, const ChannelFile& two);

}  // namespace tolvex::nme
