#pragma once
// ChangeFlags: one 16-bit integer per channel, whose bits are only ever OR-ed in during a run (1: file 1's
// half changed, 2: file 2's). Beside the flags, which runs of 64 channels hold a flag that is set, so that
// finding the changed channels among 6,145 looks at those runs alone: a save of one channel costs about
// as much as writing it, not a walk over every flag.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvex::run {

class ChangeFlagTable {
 public:
  void assign(std::size_t count, std::int16_t value) {
    flags_.assign(count, value);
    runs_.assign((count + kRun * 64 - 1) / (kRun * 64), 0);
    if (value != 0)
      for (std::size_t run = 0; run * kRun < count; ++run) runs_[run / 64] |= std::uint64_t{1} << (run % 64);
  }
  std::size_t size() const { return flags_.size(); }
  bool empty() const { return flags_.empty(); }
  std::int16_t operator[](std::size_t channel) const { return flags_[channel]; }
  auto begin() const { return flags_.begin(); }
  auto end() const { return flags_.end(); }

  // ORs bits into a channel's flag.
  void Mark(std::size_t channel, std::int16_t bits) {
    std::int16_t& flag = flags_[channel];
    flag = static_cast<std::int16_t>(flag | bits);
    if (flag != 0) runs_[channel / kRun / 64] |= std::uint64_t{1} << (channel / kRun % 64);
  }

  // The first channel from `channel` on whose flag is set; size() when there is none.
  std::size_t NextSet(std::size_t channel) const {
    const std::size_t count = flags_.size();
    while (channel < count) {
      std::size_t run = channel / kRun;
      std::size_t word = run / 64;
      std::uint64_t bits = runs_[word] & (~std::uint64_t{0} << (run % 64));
      while (bits == 0) {
        if (++word == runs_.size()) return count;
        bits = runs_[word];
      }
      run = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      channel = std::max(channel, run * kRun);
      const std::size_t end = std::min(count, (run + 1) * kRun);
      for (; channel < end; ++channel)
        if (flags_[channel] != 0) return channel;
    }
    return count;
  }

 private:
  static constexpr std::size_t kRun = 64;
  std::vector<std::int16_t> flags_;
  std::vector<std::uint64_t> runs_;  // bit r % 64 of word r / 64: channels 64r to 64r + 63 hold a set flag
};

}  // namespace tolvex::run
