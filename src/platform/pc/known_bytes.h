#pragma once
// What the host showed of a file while it was locked, so that no other writer that keeps to the lock could
// change it: runs of its bytes, each as one read found them, and where the file ended when a read found its
// end. Our own writes are taken in, so that what a write replaces is known without reading it again.
#include <cstdint>
#include <span>
#include <vector>

namespace tolvex::platform {

class KnownBytes {
 public:
  // The bytes one read found at `start`; `endOfFile` when the read found the file's end right after them.
  void Add(std::uint64_t start, std::span<const std::uint8_t> bytes, bool endOfFile);
  // What a write of `count` bytes at `start` replaces, when a run tells: the bytes there as far as the file
  // reaches, and the file's length (at least start + count when the write lies wholly inside it).
  bool Replaced(std::uint64_t start, std::size_t count, std::vector<std::uint8_t>& bytes, std::uint64_t& length) const;
  // Takes in a write that went through whole.
  void Wrote(std::uint64_t start, std::span<const std::uint8_t> bytes);
  void Clear() { runs_.clear(); }
  bool Empty() const { return runs_.empty(); }

 private:
  struct Run {
    std::uint64_t start = 0;
    std::vector<std::uint8_t> bytes;
    bool toEnd = false;  // the file ends where the run ends
    std::uint64_t End() const { return start + bytes.size(); }
  };
  std::vector<Run> runs_;
};

}  // namespace tolvex::platform
