#pragma once
// The record store: numbered byte strings kept packed in blocks of DOS memory, 20 stores side by side.
// Replacing a value leaves a dead copy; a block is compacted only when no block has room for a new copy.
// Every failure is a code in ECode, never a crash or a store outside the store's memory.
//
// Layout of one store's memory (16-bit words least significant byte first): the index of 5-byte entries
// (block number, offset in the block, length), the 256-byte working area, then the data blocks from the
// first paragraph above the two. Locations and block links are paragraph numbers counted from the start
// of the store's memory; the first block's previous link is 0 (that start), the last block's next link 0.
//
// Choices where the layout leaves room:
// - a size above 1,048,560 bytes (its paragraphs do not fit 16 bits), or below 0, is refused like memory
//   that DOS cannot give: code 1 with the largest DOS block in the size variable, the store unchanged;
// - a size whose data area holds no block ends with 7, the memory staying with the store like the other 7s;
// - after an allocate that ended with 7 the store has no elements, so put and get answer 3;
// - allocating a store that already holds memory frees that memory first (5 when DOS refuses, store unchanged);
// - compaction moves copies in place, so the working area stays zero; a compacted block has no dead copy
//   and its holes flag goes back to 0; copies before a block's first dead copy never move, so the store
//   remembers where that copy lies and compaction walks the block from there;
// - a value longer than 65,521 bytes fits no block: 10 at once, without compacting;
// - a value whose index entry or copy header does not agree with the blocks counts as no value, a block
//   whose header or copies do not add up is neither filled nor compacted, and a link that does not lead to
//   the next block ends the walk of put and compaction (get finds a block from its number, straight away).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/dos_memory.h"

namespace tolvex::channels {

// The modes of StoreControl.
enum class StoreMode : std::int16_t { Allocate = 1, Free = 3 };

class RecordStore {
 public:
  static constexpr int kStores = 20;
  static constexpr int kMaxElements = 13050;
  static constexpr int kMaxBlocks = 16;  // 65,535 paragraphs hold 15 full blocks and a shorter one

  explicit RecordStore(platform::DosMemory& memory);

  // Mode 1 allocates memory for elements 0 to count (size in: bytes asked for; out: bytes free for values,
  // or the largest block DOS has, in paragraphs, when DOS refuses); mode 3 frees the store.
  void StoreControl(StoreMode mode, std::int16_t store, std::int32_t& size, std::int16_t count, std::int16_t& ECode);
  void StorePut(std::int16_t store, std::int16_t element, std::string_view value, std::int16_t& ECode);
  // StorePut of the same value under elements first to last in turn, stopping at the first put that fails:
  // the store ends exactly as those puts leave it, byte for byte. Gives the element it stopped at, last + 1
  // when every put succeeded; ECode is that of the last put (untouched when last is below first).
  std::int32_t StorePutEach(std::int16_t store, std::int16_t first, std::int16_t last, std::string_view value,
                            std::int16_t& ECode);
  // One element's bytes for StorePutInPlaceEach.
  struct ElementBytes {
    std::int16_t element;
    std::string_view bytes;
  };
  // For each element in turn, writes its bytes over the element's value from byte `at` on, where it lies,
  // when the element holds a live value of exactly `length` bytes that reaches past them: what a get of
  // `length` bytes, those bytes replaced and a put of the result leave for every get, without the dead copy
  // and the first-fit walk. Stops at the first it refuses, with nothing of that one touched, and gives how
  // many it wrote (ECode 0 when any; untouched otherwise); the caller makes the rest as gets and puts. Each
  // block's header is looked at once, since the bytes of a value never reach another block's header.
  std::size_t StorePutInPlaceEach(std::int16_t store, std::size_t length, std::size_t at,
                                  std::span<const ElementBytes> writes, std::int16_t& ECode);

  // Copies the element's value into `value` (cut, or filled with blanks), whose length does not change.
  void StoreGet(std::int16_t& length, std::int16_t store, std::int16_t element, std::string& value,
                std::int16_t& ECode);

 private:
  struct StoreEntry {
    std::uint16_t memoryUnits = 0;  // paragraphs; 0 = no memory
    std::uint32_t sizeAsked = 0;
    std::uint16_t elements = 0;  // count + 1; 0 = no elements
    std::uint16_t segment = 0;
    std::uint16_t firstBlock = 0;  // paragraphs from the start of the store's memory
    std::uint16_t lastBlock = 0;
    // Per block, where its first dead copy lies; 0 when the block has none (or it is not known).
    std::array<std::uint16_t, kMaxBlocks> firstDead{};
    // The store's memory as DOS last gave it, looked up again only once DOS has allocated, freed or resized.
    std::span<std::uint8_t> memory;
    std::uint32_t memoryChanges = 0;
    // The first `passed` blocks as the last put's walk passed them (valid, too full for its copy, linked to
    // the next): their first 8 header bytes then, and their free bytes. A block whose header still reads
    // the same would be passed again by a copy that needs at least as many bytes.
    std::uint16_t passed = 0;
    std::array<std::uint64_t, kMaxBlocks> passedHeader{};
    std::array<std::uint16_t, kMaxBlocks> passedFree{};
  };
  // A block whose header has been checked against the store's memory.
  struct BlockView {
    std::uint32_t number = 0;
    std::size_t start = 0;  // byte offset in the store's memory
    std::uint32_t size = 0;
    std::uint32_t free = 0;
    std::uint32_t UsedEnd() const { return size - free; }
  };
  // Where a live value lies.
  struct ValueView {
    BlockView block;
    std::uint32_t offset = 0;  // of the value's first byte within the block
    std::uint32_t length = 0;
  };

  void Allocate(StoreEntry& entry, std::int32_t& size, std::int16_t count, std::int16_t& ECode);
  std::int16_t Free(StoreEntry& entry);
  // The entry of a store that put and get may use, with its memory; nullptr after setting ECode to 3 or 8.
  inline StoreEntry* CheckCall(std::int16_t store, std::int16_t element, std::span<std::uint8_t>& memory,
                               std::int16_t& ECode);
  inline std::span<std::uint8_t> MemoryOf(StoreEntry& entry);

  // On every put and get: inline, defined in record_store.cpp before their callers (FindRoom and WriteCopy too).
  static inline bool BlockAt(std::span<const std::uint8_t> memory, const StoreEntry& entry, std::uint32_t number,
                             BlockView& block);
  static inline bool NextBlock(std::span<const std::uint8_t> memory, const StoreEntry& entry, BlockView& block);
  static inline bool FindValue(std::span<const std::uint8_t> memory, const StoreEntry& entry, std::uint32_t element,
                               ValueView& value);
  // A put in a checked call: the old copy dies, the new one goes to first fit (compacting when no block has
  // room). True when it wrote a copy, to `room`.
  static bool Put(std::span<std::uint8_t> memory, StoreEntry& entry, std::uint32_t number, std::string_view value,
                  BlockView& room, std::int16_t& ECode);
  static inline bool FindRoom(std::span<const std::uint8_t> memory, StoreEntry& entry, std::uint32_t needed,
                              BlockView& room);
  // The copy at the block's used end, the element's index entry, the block's free bytes.
  static inline void WriteCopy(std::span<std::uint8_t> memory, BlockView& room, std::size_t index,
                               std::string_view value);
  // WriteCopy for `count` elements in turn from the one at `index`, in one pass.
  static inline void WriteCopies(std::span<std::uint8_t> memory, BlockView& room, std::size_t index,
                                 std::uint32_t count, std::string_view value);

  static bool Compact(std::span<std::uint8_t> memory, StoreEntry& entry, std::uint32_t needed, BlockView& room);
  static bool CompactBlock(std::span<std::uint8_t> memory, StoreEntry& entry, BlockView& block);

  platform::DosMemory& memory_;
  std::array<StoreEntry, kStores> stores_{};
};

}  // namespace tolvex::channels
