/*
 * Hands out one zero-filled stretch of memory in 16-byte paragraphs, as DOS does. The regions in
 * use sit in a list ordered by segment and free memory is simply the gaps between them, so
 * allocating, freeing, resizing and measuring all work from that list. On top of it, the far heap
 * keeps one block for the program and its heap together and changes the heap's size by resizing
 * that block.
 */
#include "platform/pc/dos_memory.h"

#include <algorithm>
#include <new>

namespace tolvex::platform {
namespace {
constexpr std::uint16_t kInsufficientMemory = 8;
constexpr std::uint16_t kInvalidBlock = 9;
// Rounds up to whole paragraphs: 16 bytes take 1, 17 take 2.
std::uint32_t ParagraphsFor(std::uint32_t bytes) { return (bytes + 15) / 16; }
}  // namespace

// At least one byte is requested, since calloc may return null for a size of zero, which would
// pass for exhausted memory.
DosMemory::DosMemory(const MemoryLayout& layout)
    : size_(std::size_t{layout.totalParagraphs} * 16),
      bytes_(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(size_, 1), 1))) {
  if (!bytes_) throw std::bad_alloc();
  // DOS and its drivers own the bottom of memory for good.
  allocated_.push_back({0, layout.systemParagraphs});
}

// First fit: with 100 paragraphs and regions at 0 (10 long) and 20 (30 long), a request for 15
// skips the gap of 10 and gets segment 50. A request for 60 fails and reports 50, the largest gap.
// Zero paragraphs are always refused, which makes that a way to ask for the largest gap.
DosMemory::Allocation DosMemory::Allocate(std::uint32_t paragraphs) {
  const auto total = static_cast<std::uint32_t>(size_ / 16);
  std::uint32_t largest = 0;
  std::uint32_t cursor = 0;
  // The pass at the end of the list measures the gap behind the last region, so the loop must
  // break before `it` is dereferenced.
  for (auto it = allocated_.begin();; ++it) {
    const std::uint32_t gapEnd = it == allocated_.end() ? total : it->segment;
    const std::uint32_t gap = gapEnd - cursor;
    if (paragraphs > 0 && gap >= paragraphs) {
      // Inserting before `it` keeps the list ordered by segment, which every gap computation
      // relies on.
      allocated_.insert(it, {cursor, paragraphs});  // not cleared: DOS leaves the bytes as they were
      ++changes_;
      return {0, static_cast<std::uint16_t>(cursor), 0};
    }
    largest = std::max(largest, gap);
    if (it == allocated_.end()) break;
    cursor = it->segment + it->paragraphs;
  }
  return {kInsufficientMemory, 0, static_cast<std::uint16_t>(std::min<std::uint32_t>(largest, 0xFFFF))};
}

std::uint16_t DosMemory::Free(std::uint16_t segment) {
  auto it = std::find_if(allocated_.begin(), allocated_.end(), [&](const Region& r) { return r.segment == segment; });
  // The first region is the system's own and can be neither freed nor resized.
  if (it == allocated_.end() || it == allocated_.begin()) return kInvalidBlock;
  allocated_.erase(it);
  ++changes_;
  return 0;
}

std::uint16_t DosMemory::Resize(std::uint16_t segment, std::uint32_t paragraphs) {
  auto it = std::find_if(allocated_.begin(), allocated_.end(), [&](const Region& r) { return r.segment == segment; });
  if (it == allocated_.end() || it == allocated_.begin()) return kInvalidBlock;
  auto next = std::next(it);
  const std::uint32_t limit = next == allocated_.end() ? static_cast<std::uint32_t>(size_ / 16) : next->segment;
  // A block grows only in place, up to the next region, so its segment never changes; a refusal
  // leaves its size alone.
  if (segment + paragraphs > limit) return kInsufficientMemory;
  it->paragraphs = paragraphs;
  ++changes_;
  return 0;
}

std::uint32_t DosMemory::LargestFree() const {
  const auto total = static_cast<std::uint32_t>(size_ / 16);
  std::uint32_t largest = 0, cursor = 0;
  for (const auto& region : allocated_) {
    largest = std::max(largest, region.segment - cursor);
    cursor = region.segment + region.paragraphs;
  }
  return std::max(largest, total - cursor);
}

// Only a block's first segment finds it; one inside a block gives an empty span.
std::span<std::uint8_t> DosMemory::Block(std::uint16_t segment) {
  for (const auto& region : allocated_)
    if (region.segment == segment)
      return {bytes_.get() + std::size_t{segment} * 16, std::size_t{region.paragraphs} * 16};
  return {};
}

FarHeap::FarHeap(DosMemory& memory, const MemoryLayout& layout)
    : memory_(memory), programParagraphs_(layout.programParagraphs), heapBytes_(layout.farHeapBytes) {
  programSegment_ = memory_.Allocate(programParagraphs_ + ParagraphsFor(heapBytes_)).segment;
}

// Returns the heap size in force afterwards, so a refused change shows as an unchanged size.
// Shrinking 100 bytes by 90 leaves 10, and the heap's share drops from 7 paragraphs to 1.
std::int32_t FarHeap::Setmem(std::int32_t change) {
  if (change == 0) return static_cast<std::int32_t>(heapBytes_);
  // Widened to 64 bits so that a decrease below zero shows as negative instead of wrapping.
  const std::int64_t wanted = std::int64_t{heapBytes_} + change;
  if (wanted < 0) return static_cast<std::int32_t>(heapBytes_);
  const auto bytes = static_cast<std::uint32_t>(wanted);
  // The program's block ends where the far heap ends; giving bytes back frees the paragraphs behind it.
  if (memory_.Resize(programSegment_, programParagraphs_ + ParagraphsFor(bytes)) == 0) heapBytes_ = bytes;
  return static_cast<std::int32_t>(heapBytes_);
}

}  // namespace tolvex::platform
