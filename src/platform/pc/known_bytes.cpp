#include "platform/pc/known_bytes.h"

#include <algorithm>

namespace tolvex::platform {

void KnownBytes::Add(std::uint64_t start, std::span<const std::uint8_t> bytes, bool endOfFile) {
  runs_.push_back({start, {bytes.begin(), bytes.end()}, endOfFile});
}

bool KnownBytes::Replaced(std::uint64_t start, std::size_t count, std::vector<std::uint8_t>& bytes,
                          std::uint64_t& length) const {
  // The latest run first: it has seen the most of our own writes.
  for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
    if (start < run->start) continue;
    const bool inside = start + count <= run->End();
    if (!inside && !run->toEnd) continue;
    const std::uint64_t from = std::min(start, run->End()), to = std::min(start + count, run->End());
    bytes.assign(run->bytes.begin() + static_cast<std::ptrdiff_t>(from - run->start),
                 run->bytes.begin() + static_cast<std::ptrdiff_t>(to - run->start));
    length = inside ? start + count : run->End();
    return true;
  }
  return false;
}

void KnownBytes::Wrote(std::uint64_t start, std::span<const std::uint8_t> bytes) {
  const std::uint64_t end = start + bytes.size();
  for (Run& run : runs_) {
    // A run that reaches the file's end grows with a write beyond it; the host fills a gap with zero bytes.
    if (run.toEnd && end > run.End()) run.bytes.resize(static_cast<std::size_t>(end - run.start), 0);
    const std::uint64_t from = std::max(start, run.start), to = std::min(end, run.End());
    if (from >= to) continue;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from - start),
              bytes.begin() + static_cast<std::ptrdiff_t>(to - start),
              run.bytes.begin() + static_cast<std::ptrdiff_t>(from - run.start));
  }
}

}  // namespace tolvex::platform
