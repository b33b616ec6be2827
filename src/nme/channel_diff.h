#pragma once
// Which channels two files name differently, by the editor's marker rule: characters 1 to 10 of the two
// halves compared byte for byte, a channel beyond the end of one file comparing as unassigned there.
// Channel 0, which the editor never shows, and channels beyond 6144 take no part.
#include <string>
#include <vector>

#include "nme/channel_file.h"

namespace tolvex::nme {

std::vector<int> DifferingChannels(const ChannelFile& one, const ChannelFile& two);

// Whether two files (read with Reach::Compared) hold the same bytes beyond channel 6144, and are as long:
// read again a stretch at a time, the holes that both have there passed over unread.
bool SameBeyondTheTable(Io& io, const ChannelFile& one, const ChannelFile& two);

// Where two files differ in bytes that DifferingChannels does not show: channel 0, bytes of a channel that
// its name does not show (after its name's end, or a record of zero bytes where the other file has none),
// the piece of fewer than 11 bytes at a file's end, and, when `beyond` says so, channels beyond 6144. One
// line's words ("channel 0; channels 5 and 7 in bytes ..."), empty where there is nothing of the kind.
std::string HiddenDifferences(const ChannelFile& one, const ChannelFile& two, bool beyond);

}  // namespace tolvex::nme
