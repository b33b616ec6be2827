#pragma once
// DOS memory of a 640 KB PC in 16-byte paragraphs, and the program's far heap (Setmem) at the top of the
// program's own block. Shrinking the far heap hands paragraphs back to DOS, where the record store
// allocates them.
//
// Memory starts out zero, as on a PC just switched on, but like DOS an allocation does not clear what an
// earlier owner left: whoever relies on zero bytes clears them. Pages of the host are only taken up when
// a byte on them is first written.
//
// The layout (documented in docs/memory.md): 640 KB of conventional memory; DOS, drivers and the shell
// hold the first 64 KB; the program's block follows with 64 KB of code and near data and a far heap of
// 448 KB; the remaining 64 KB stay free.
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <span>

namespace tolvex::platform {

struct MemoryLayout {
  std::uint32_t totalParagraphs = 40960;   // 640 KB
  std::uint32_t systemParagraphs = 4096;   // DOS, drivers, shell
  std::uint32_t programParagraphs = 4096;  // code and near data
  std::uint32_t farHeapBytes = 458752;     // 448 KB
};

class DosMemory {
 public:
  explicit DosMemory(const MemoryLayout& layout);

  struct Allocation {
    std::uint16_t error = 0;    // 0, or DOS error 8 (insufficient memory)
    std::uint16_t segment = 0;  // paragraph number of the block
    std::uint16_t largest = 0;  // on error 8: largest free block, in paragraphs
  };
  Allocation Allocate(std::uint32_t paragraphs);
  // 0, or DOS error 9 (invalid memory block address).
  std::uint16_t Free(std::uint16_t segment);
  // Grows or shrinks an allocated block in place; 0, 8 (not enough room to grow) or 9.
  std::uint16_t Resize(std::uint16_t segment, std::uint32_t paragraphs);
  std::uint32_t LargestFree() const;

  // The bytes of an allocated block (empty for a segment that is not the start of one). Memory never
  // moves, so a span stays good until the block is freed or resized.
  std::span<std::uint8_t> Block(std::uint16_t segment);
  // All of DOS memory, for looking on.
  std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), size_}; }
  // Counts the allocations, frees and resizes: while it stands still, Block gives what it gave before.
  std::uint32_t Changes() const { return changes_; }

 private:
  struct Region {
    std::uint32_t segment;
    std::uint32_t paragraphs;
  };
  struct Release {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  std::size_t size_;
  // From calloc: zero without touching the pages, which the host hands out on their first write.
  std::unique_ptr<std::uint8_t[], Release> bytes_;
  std::list<Region> allocated_;  // sorted by segment
  std::uint32_t changes_ = 0;
};

// The far heap's sizing facility: Setmem(0) reports the size in bytes, Setmem(-n) shrinks it by n bytes and
// gives the paragraphs no longer needed back to DOS, Setmem(n) grows it when DOS has room behind it.
// It reports the far heap's size afterwards.
class FarHeap {
 public:
  FarHeap(DosMemory& memory, const MemoryLayout& layout);
  std::int32_t Setmem(std::int32_t change);

 private:
  DosMemory& memory_;
  std::uint16_t programSegment_;
  std::uint32_t programParagraphs_;
  std::uint32_t heapBytes_;
};

}  // namespace tolvex::platform
