#include "nme/channel_diff.h"

#include <algorithm>

namespace tolvex::nme {

std::vector<int> DifferingChannels(const ChannelFile& one, const ChannelFile& two) {
  std::vector<int> differing;
  const int highest = std::max(one.Highest(), two.Highest());
  for (int channel = 1; channel <= highest; ++channel)
    if (one.Name(channel) != two.Name(channel)) differing.push_back(channel);
  return differing;
}

}  // namespace tolvex::nme
