#include "nme/channel_diff.h"

#include <algorithm>

#include "channels/channel_record.h"

namespace tolvex::nme {

namespace {

std::string_view NameIn(std::string_view record) { return record.substr(0, channels::NameLength(record)); }

}  // namespace

std::vector<int> DifferingChannels(const ChannelFile& one, const ChannelFile& two) {
  std::vector<int> differing;
  const int highest = std::max(one.Highest(), two.Highest());
  for (int channel = 1; channel <= highest; ++channel)
    if (NameIn(one.Record(channel)) != NameIn(two.Record(channel))) differing.push_back(channel);
  return differing;
}

}  // namespace tolvex::nme
