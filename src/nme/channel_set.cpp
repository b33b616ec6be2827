/*
 * Marks ranges in constant time and leaves overlaps to be summed in one ascending pass.
 */
#include "nme/channel_set.h"

namespace tolvex::nme {

void ChannelSet::AddRange(int first, int last) {
  ++marks_[static_cast<std::size_t>(first)];
  // For last = 6144 this is index 6145, the array's final slot.
  --marks_[static_cast<std::size_t>(last) + 1];
  named_ += last - first + 1;
}

std::vector<int> ChannelSet::Ascending() const {
  std::vector<int> ascending;
  std::int64_t covering = 0;
  for (int channel = 0; channel <= channels::kLastChannel; ++channel) {
    covering += marks_[static_cast<std::size_t>(channel)];
    if (covering > 0) ascending.push_back(channel);
  }
  return ascending;
}

}  // namespace tolvex::nme
