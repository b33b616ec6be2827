#pragma once
// The channels a command's operands name, gathered as a set of channels 0 to 6144: a range costs the same
// however long it is and however often it is named again, so that operands that name the whole table many
// times over take no more time or memory than one that names it once.
#include <array>
#include <cstdint>
#include <vector>

#include "channels/channel_record.h"

namespace tolvex::nme {

class ChannelSet {
 public:
  // Channels first to last (0 to 6144, first <= last), each once however often named.
  void AddRange(int first, int last);
  void Add(int channel) { AddRange(channel, channel); }
  // How many channels were named, each as often as it was named.
  std::int64_t Named() const { return named_; }
  // The channels, ascending, each once.
  std::vector<int> Ascending() const;

 private:
  // Where ranges begin (+1) and where they have ended (-1): a channel is in the set where the sum of the
  // marks up to it is above 0.
  std::array<std::int64_t, channels::kLastChannel + 2> marks_{};
  std::int64_t named_ = 0;
};

}  // namespace tolvex::nme
