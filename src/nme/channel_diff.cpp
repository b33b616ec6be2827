#include "nme/channel_diff.h"

#include <algorithm>
#include <cstring>

#include "channels/channel_record.h"

namespace tolvex::nme {

namespace {

bool SameName(std::string_view one, std::string_view two) {
  // The same ten bytes hold the same name, whatever they are: most channels of two lists are decided so.
  if (one.size() >= channels::kNameBytes && two.size() >= channels::kNameBytes &&
      std::memcmp(one.data(), two.data(), channels::kNameBytes) == 0)
    return true;
  return NameIn(one) == NameIn(two);
}

}  // namespace

std::vector<int> DifferingChannels(const ChannelFile& one, const ChannelFile& two) {
  std::vector<int> differing;
  const int highest = std::max(one.Highest(), two.Highest());
  for (int channel = 1; channel <= highest; ++channel)
    if (!SameName(one.Record(channel), two.Record(channel))) differing.push_back(channel);
  return differing;
}

}  // namespace tolvex::nme
