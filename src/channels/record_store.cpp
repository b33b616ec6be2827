#include "channels/record_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tolvex::channels {
namespace {

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kBadControl = -1;
constexpr std::int16_t kNoMemory = 1;
constexpr std::int16_t kNoElements = 3;
constexpr std::int16_t kNotFreed = 5;
constexpr std::int16_t kZeroSize = 6;
constexpr std::int16_t kNoFit = 7;
constexpr std::int16_t kNoSuchElement = 8;
constexpr std::int16_t kNoRoom = 10;

constexpr std::uint32_t kIndexEntry = 5;
constexpr std::uint32_t kWorkingArea = 256;
constexpr std::uint32_t kParagraph = 16;
constexpr std::uint32_t kMaxUnits = 0xFFFF;
constexpr std::uint32_t kFullBlockUnits = 4096;
constexpr std::uint32_t kFullBlockSize = 65535;  // the last byte of a full block is never used
constexpr std::uint32_t kBlockHeader = 10;
constexpr std::uint32_t kCopyHeader = 3;
// The longest value an empty full block takes: it needs more than L + 3 free bytes.
constexpr std::uint32_t kLongestValue = kFullBlockSize - kBlockHeader - kCopyHeader - 1;

// Block header fields.
constexpr std::size_t kSizeField = 0;
constexpr std::size_t kFreeField = 2;
constexpr std::size_t kNextField = 4;
constexpr std::size_t kPreviousField = 6;
constexpr std::size_t kHolesField = 8;
constexpr std::size_t kReservedField = 9;

// Copy header and index entry fields.
constexpr std::uint8_t kLive = 0;
constexpr std::uint8_t kDead = 1;

std::uint32_t Word(std::span<const std::uint8_t> memory, std::size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t word = 0;
    std::memcpy(&word, memory.data() + at, sizeof word);  // one load
    return word;
  } else {
    return static_cast<std::uint32_t>(memory[at]) | static_cast<std::uint32_t>(memory[at + 1]) << 8;
  }
}

// A block's size, free bytes and links as they lie, to compare with what they were.
std::uint64_t HeaderBytes(std::span<const std::uint8_t> memory, std::size_t start) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, memory.data() + start, sizeof bytes);
  return bytes;
}

// Whether the bytes are all zero bytes; a word at a time.
bool AllZero(std::span<const std::uint8_t> bytes) {
  std::uint64_t any = 0;
  std::size_t at = 0;
  for (; bytes.size() - at >= sizeof any; at += sizeof any) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    any |= word;
  }
  for (; at < bytes.size(); ++at) any |= bytes[at];
  return any == 0;
}

// Copies a value's bytes: the short ones (the table's are 22) by fixed-size moves instead of a library call.
void CopyBytes(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(to);
  const auto* in = static_cast<const std::uint8_t*>(from);
  if (count >= 16 && count <= 32) {
    std::memcpy(out, in, 16);
    std::memcpy(out + count - 16, in + count - 16, 16);
  } else if (count >= 8 && count < 16) {
    std::memcpy(out, in, 8);
    std::memcpy(out + count - 8, in + count - 8, 8);
  } else {
    std::memcpy(out, in, count);
  }
}

void SetWord(std::span<std::uint8_t> memory, std::size_t at, std::uint32_t value) {
  memory[at] = static_cast<std::uint8_t>(value & 0xFF);
  memory[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void ClearIndexEntry(std::span<std::uint8_t> memory, std::size_t at) {
  std::fill_n(memory.begin() + static_cast<std::ptrdiff_t>(at), kIndexEntry, std::uint8_t{0});
}

// The bytes of a store's memory, as DOS has them now: a walk of DOS's blocks.
std::span<std::uint8_t> LookUpMemory(platform::DosMemory& dos, std::uint16_t segment, std::uint16_t units) {
  const std::span<std::uint8_t> block = dos.Block(segment);
  const std::size_t bytes = std::size_t{units} * kParagraph;
  if (block.size() < bytes) return {};
  return block.first(bytes);
}

}  // namespace

RecordStore::RecordStore(platform::DosMemory& memory) : memory_(memory) {}

std::span<std::uint8_t> RecordStore::MemoryOf(StoreEntry& entry) {
  if (entry.memoryUnits == 0) return {};
  // A block freed or resized behind the store's back is looked up again, so the store sees what DOS has.
  if (entry.memoryChanges != memory_.Changes()) {
    entry.memory = LookUpMemory(memory_, entry.segment, entry.memoryUnits);
    entry.memoryChanges = memory_.Changes();
    entry.passed = 0;  // passed in other memory
  }
  return entry.memory;
}

RecordStore::StoreEntry* RecordStore::CheckCall(std::int16_t store, std::int16_t element,
                                                std::span<std::uint8_t>& memory, std::int16_t& ECode) {
  ECode = kNoElements;
  if (store < 0 || store >= kStores) return nullptr;
  StoreEntry& entry = stores_[static_cast<std::size_t>(store)];
  if (entry.elements == 0) return nullptr;
  memory = MemoryOf(entry);
  if (memory.empty()) return nullptr;
  // Compared without sign: a negative element number is above count.
  ECode = kNoSuchElement;
  if (static_cast<std::uint16_t>(element) >= entry.elements) return nullptr;
  ECode = kOk;
  return &entry;
}

bool RecordStore::BlockAt(std::span<const std::uint8_t> memory, const StoreEntry& entry, std::uint32_t number,
                          BlockView& block) {
  if (entry.firstBlock == 0) return false;  // not laid out
  const std::uint32_t blocks = (std::uint32_t{entry.lastBlock} - entry.firstBlock) / kFullBlockUnits + 1;
  if (number >= blocks) return false;
  const std::size_t start = (std::size_t{entry.firstBlock} + std::size_t{number} * kFullBlockUnits) * kParagraph;
  if (start + kBlockHeader > memory.size()) return false;
  const std::uint32_t size = Word(memory, start + kSizeField);
  const std::uint32_t free = Word(memory, start + kFreeField);
  if (size < kBlockHeader || start + size > memory.size() || free > size - kBlockHeader) return false;
  block = {number, start, size, free};
  return true;
}

bool RecordStore::NextBlock(std::span<const std::uint8_t> memory, const StoreEntry& entry, BlockView& block) {
  // The link must lead to the block that follows in the layout; anything else ends the walk.
  const std::uint32_t link = Word(memory, block.start + kNextField);
  const std::uint32_t expected = entry.firstBlock + (block.number + 1) * kFullBlockUnits;
  if (link == 0 || link != expected) return false;
  BlockView next;
  if (!BlockAt(memory, entry, block.number + 1, next)) return false;
  block = next;
  return true;
}

bool RecordStore::FindValue(std::span<const std::uint8_t> memory, const StoreEntry& entry, std::uint32_t element,
                            ValueView& value) {
  const std::size_t index = std::size_t{element} * kIndexEntry;
  const std::uint32_t offset = Word(memory, index + 1);
  if (offset == 0) return false;
  const std::uint32_t length = Word(memory, index + 3);
  BlockView block;
  if (!BlockAt(memory, entry, memory[index], block)) return false;
  if (offset < kBlockHeader + kCopyHeader || offset + length > block.UsedEnd()) return false;
  const std::size_t header = block.start + offset - kCopyHeader;
  if (memory[header] != kLive || Word(memory, header + 1) != index) return false;
  value = {block, offset, length};
  return true;
}

bool RecordStore::FindRoom(std::span<const std::uint8_t> memory, StoreEntry& entry, std::uint32_t needed,
                           BlockView& room) {
  // First fit from block 0. The blocks that the last walk passed are passed again without a second look
  // while their headers read as they did and this copy needs at least as many bytes as they had free:
  // the walk would find each valid, too full and linked to the next, as it did then.
  std::uint32_t k = 0;
  while (k < entry.passed && needed >= entry.passedFree[k] &&
         HeaderBytes(memory, (std::size_t{entry.firstBlock} + std::size_t{k} * kFullBlockUnits) * kParagraph) ==
             entry.passedHeader[k])
    ++k;
  entry.passed = static_cast<std::uint16_t>(k);
  for (bool ok = BlockAt(memory, entry, k, room); ok;) {
    if (room.free > needed) return true;
    const std::uint64_t header = HeaderBytes(memory, room.start);
    const auto free = static_cast<std::uint16_t>(room.free);
    ok = NextBlock(memory, entry, room);
    if (ok) {  // passed: the walk so far is the passed blocks and this one
      entry.passedHeader[k] = header;
      entry.passedFree[k] = free;
      entry.passed = static_cast<std::uint16_t>(k + 1);
    }
    ++k;
  }
  return false;
}

inline void RecordStore::WriteCopies(std::span<std::uint8_t> memory, BlockView& room, std::size_t index,
                                     std::uint32_t count, std::string_view value) {
  const auto length = static_cast<std::uint32_t>(value.size());
  const std::uint32_t copy = length + kCopyHeader;
  std::uint32_t usedEnd = room.UsedEnd();
  std::uint8_t* at = memory.data() + room.start + usedEnd;
  for (std::uint32_t i = 0; i < count; ++i, index += kIndexEntry, usedEnd += copy, at += copy) {
    at[0] = kLive;
    at[1] = static_cast<std::uint8_t>(index & 0xFF);
    at[2] = static_cast<std::uint8_t>((index >> 8) & 0xFF);
    CopyBytes(at + kCopyHeader, value.data(), length);
    std::uint8_t* entry = memory.data() + index;
    entry[0] = static_cast<std::uint8_t>(room.number);
    entry[1] = static_cast<std::uint8_t>((usedEnd + kCopyHeader) & 0xFF);
    entry[2] = static_cast<std::uint8_t>(((usedEnd + kCopyHeader) >> 8) & 0xFF);
    entry[3] = static_cast<std::uint8_t>(length & 0xFF);
    entry[4] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
  }
  room.free -= count * copy;
  SetWord(memory, room.start + kFreeField, room.free);
}

void RecordStore::WriteCopy(std::span<std::uint8_t> memory, BlockView& room, std::size_t index,
                            std::string_view value) {
  WriteCopies(memory, room, index, 1, value);
}

void RecordStore::StoreControl(StoreMode mode, std::int16_t store, std::int32_t& size, std::int16_t count,
                               std::int16_t& ECode) {
  if (mode != StoreMode::Allocate && mode != StoreMode::Free) {
    ECode = kBadControl;
    return;
  }
  if (mode == StoreMode::Allocate && size == 0) {
    ECode = kZeroSize;
    return;
  }
  if (store < 0 || store >= kStores) {
    ECode = kBadControl;
    return;
  }
  StoreEntry& entry = stores_[static_cast<std::size_t>(store)];
  if (mode == StoreMode::Allocate) Allocate(entry, size, count, ECode);
  else ECode = Free(entry);
}

void RecordStore::Allocate(StoreEntry& entry, std::int32_t& size, std::int16_t count, std::int16_t& ECode) {
  // A size whose paragraphs do not fit 16 bits is more than DOS can ever give.
  if (size < 0 || static_cast<std::uint32_t>(size) > kMaxUnits * kParagraph) {
    size = static_cast<std::int32_t>(std::min(memory_.LargestFree(), kMaxUnits));
    ECode = kNoMemory;
    return;
  }
  if (entry.memoryUnits != 0 && Free(entry) != kOk) {
    ECode = kNotFreed;
    return;
  }
  const auto asked = static_cast<std::uint32_t>(size);
  const std::uint32_t units = (asked + kParagraph - 1) / kParagraph;
  const platform::DosMemory::Allocation got = memory_.Allocate(units);
  if (got.error != 0) {
    size = got.largest;
    ECode = kNoMemory;
    return;
  }
  entry.memoryUnits = static_cast<std::uint16_t>(units);
  entry.segment = got.segment;
  entry.sizeAsked = asked;
  entry.memory = LookUpMemory(memory_, entry.segment, entry.memoryUnits);
  entry.memoryChanges = memory_.Changes();
  entry.passed = 0;

  // From here on a refusal leaves the memory with the store, without elements, until it is freed.
  const std::span<std::uint8_t> memory = MemoryOf(entry);
  const std::int32_t elements = std::int32_t{count} + 1;
  if (memory.empty() || elements < 0 || elements > kMaxElements) {
    ECode = kNoFit;
    return;
  }
  const std::uint32_t indexBytes = static_cast<std::uint32_t>(elements) * kIndexEntry + kWorkingArea;
  if (indexBytes >= asked) {
    ECode = kNoFit;
    return;
  }
  const std::uint32_t dataStart = indexBytes / kParagraph + 1;  // never above units, since indexBytes < asked
  const std::uint32_t dataUnits = units - dataStart;
  if (dataUnits == 0) {
    ECode = kNoFit;
    return;
  }

  std::fill_n(memory.begin(), std::size_t{dataStart} * kParagraph, std::uint8_t{0});
  const std::uint32_t full = dataUnits / kFullBlockUnits;
  const std::uint32_t rest = dataUnits % kFullBlockUnits;
  const std::uint32_t blocks = full + (rest != 0 ? 1 : 0);
  for (std::uint32_t k = 0; k < blocks; ++k) {
    const std::uint32_t at = dataStart + k * kFullBlockUnits;
    const std::size_t start = std::size_t{at} * kParagraph;
    const std::uint32_t blockSize = k < full ? kFullBlockSize : rest * kParagraph;
    SetWord(memory, start + kSizeField, blockSize);
    SetWord(memory, start + kFreeField, blockSize - kBlockHeader);
    SetWord(memory, start + kNextField, k + 1 < blocks ? at + kFullBlockUnits : 0);
    SetWord(memory, start + kPreviousField, k > 0 ? at - kFullBlockUnits : 0);
    memory[start + kHolesField] = 0;
    memory[start + kReservedField] = 0;
  }
  entry.elements = static_cast<std::uint16_t>(elements);
  entry.firstBlock = static_cast<std::uint16_t>(dataStart);
  entry.lastBlock = static_cast<std::uint16_t>(dataStart + (blocks - 1) * kFullBlockUnits);

  std::int32_t freeBytes = 0;
  BlockView block;
  for (bool ok = BlockAt(memory, entry, 0, block); ok; ok = NextBlock(memory, entry, block))
    freeBytes += static_cast<std::int32_t>(block.free);
  size = freeBytes;
  ECode = kOk;
}

std::int16_t RecordStore::Free(StoreEntry& entry) {
  if (entry.memoryUnits != 0 && memory_.Free(entry.segment) != 0) return kNotFreed;
  entry = StoreEntry{};
  return kOk;
}

void RecordStore::StorePut(std::int16_t store, std::int16_t element, std::string_view value, std::int16_t& ECode) {
  std::span<std::uint8_t> memory;
  StoreEntry* entry = CheckCall(store, element, memory, ECode);
  if (entry == nullptr) return;
  BlockView room;
  Put(memory, *entry, static_cast<std::uint16_t>(element), value, room, ECode);
}

std::int32_t RecordStore::StorePutEach(std::int16_t store, std::int16_t first, std::int16_t last,
                                       std::string_view value, std::int16_t& ECode) {
  const std::uint32_t needed = static_cast<std::uint32_t>(value.size()) + kCopyHeader;
  std::span<std::uint8_t> memory;
  StoreEntry* entry = nullptr;
  // The block the last put wrote its copy to: every block before it had no room for this value then, and
  // only this loop has written since, so first fit gives it again for as long as it has room.
  BlockView room;
  bool roomKnown = false;
  std::int32_t element = first;
  for (; element <= last; ++element) {
    const auto number = static_cast<std::uint16_t>(element);
    const std::size_t index = std::size_t{number} * kIndexEntry;
    // A run of elements without a value (offset 0) whose copies fit the known block: what the puts would
    // write, laid down in one pass.
    if (roomKnown && number < entry->elements && Word(memory, index + 1) == 0 && room.free > needed) {
      const std::uint32_t fits = (room.free - 1) / needed;  // puts while more than `needed` bytes are free
      const auto most = static_cast<std::uint32_t>(std::min<std::int32_t>(
          {last - element + 1, std::int32_t{entry->elements} - element, static_cast<std::int32_t>(fits)}));
      std::uint32_t run = 1;
      // Eight index entries of zero bytes at a time (none has a value), then one by one.
      constexpr std::uint32_t kGroup = 8;
      while (run + kGroup <= most &&
             AllZero(memory.subspan(index + std::size_t{run} * kIndexEntry, kGroup * kIndexEntry)))
        run += kGroup;
      while (run < most && Word(memory, index + std::size_t{run} * kIndexEntry + 1) == 0) ++run;
      WriteCopies(memory, room, index, run, value);
      element += static_cast<std::int32_t>(run) - 1;
      continue;
    }
    entry = CheckCall(store, static_cast<std::int16_t>(element), memory, ECode);
    if (entry == nullptr) break;
    roomKnown = Put(memory, *entry, number, value, room, ECode);
    if (ECode != kOk) break;
  }
  return element;
}

bool RecordStore::Put(std::span<std::uint8_t> memory, StoreEntry& entry, std::uint32_t number, std::string_view value,
                      BlockView& room, std::int16_t& ECode) {
  const std::size_t index = std::size_t{number} * kIndexEntry;
  ValueView old;
  if (FindValue(memory, entry, number, old)) {
    const std::size_t header = old.block.start + old.offset - kCopyHeader;
    memory[header] = kDead;
    SetWord(memory, header + 1, old.length);
    memory[old.block.start + kHolesField] = 1;
    std::uint16_t& firstDead = entry.firstDead[old.block.number];
    const auto position = static_cast<std::uint16_t>(old.offset - kCopyHeader);
    if (firstDead == 0 || position < firstDead) firstDead = position;
  }
  ClearIndexEntry(memory, index);
  ECode = kOk;
  if (value.empty()) return false;

  ECode = kNoRoom;
  if (value.size() > kLongestValue) return false;  // no block could ever take it
  const std::uint32_t needed = static_cast<std::uint32_t>(value.size()) + kCopyHeader;
  if (!FindRoom(memory, entry, needed, room) && !Compact(memory, entry, needed, room)) return false;
  WriteCopy(memory, room, index, value);
  ECode = kOk;
  return true;
}

std::size_t RecordStore::StorePutInPlaceEach(std::int16_t store, std::size_t length, std::size_t at,
                                             std::span<const ElementBytes> writes, std::int16_t& ECode) {
  if (store < 0 || store >= kStores || writes.empty()) return 0;
  StoreEntry& entry = stores_[static_cast<std::size_t>(store)];
  if (entry.elements == 0) return 0;
  const std::span<std::uint8_t> memory = MemoryOf(entry);
  if (memory.empty()) return 0;
  // The blocks looked at so far, by number: nothing but these writes touches the memory meanwhile, and
  // they write only inside values, so a header found sound stays so.
  std::array<BlockView, kMaxBlocks> blocks;
  std::uint32_t known = 0;
  std::size_t done = 0;
  for (const ElementBytes& write : writes) {
    const auto element = static_cast<std::uint16_t>(write.element);
    if (element >= entry.elements || at + write.bytes.size() > length) break;
    // FindValue, with each block's header looked at once.
    const std::size_t index = std::size_t{element} * kIndexEntry;
    const std::uint32_t offset = Word(memory, index + 1);
    const std::uint32_t stored = Word(memory, index + 3);
    const std::uint32_t number = memory[index];
    if (offset == 0 || stored != length || number >= kMaxBlocks) break;
    BlockView& block = blocks[number];
    if ((known >> number & 1) == 0) {
      if (!BlockAt(memory, entry, number, block)) break;
      known |= 1u << number;
    }
    if (offset < kBlockHeader + kCopyHeader || offset + stored > block.UsedEnd()) break;
    const std::size_t header = block.start + offset - kCopyHeader;
    if (memory[header] != kLive || Word(memory, header + 1) != index) break;
    CopyBytes(memory.data() + block.start + offset + at, write.bytes.data(), write.bytes.size());
    ++done;
  }
  if (done > 0) ECode = kOk;
  return done;
}

void RecordStore::StoreGet(std::int16_t& length, std::int16_t store, std::int16_t element, std::string& value,
                           std::int16_t& ECode) {
  std::span<std::uint8_t> memory;
  const StoreEntry* entry = CheckCall(store, element, memory, ECode);
  if (entry == nullptr) return;
  ValueView found;
  const bool has = FindValue(memory, *entry, static_cast<std::uint16_t>(element), found);
  const std::uint32_t stored = has ? found.length : 0;
  ECode = kOk;
  if (value.empty()) {
    length = static_cast<std::int16_t>(stored);
    return;
  }
  const std::size_t copied = std::min<std::size_t>(stored, value.size());
  CopyBytes(value.data(), memory.data() + found.block.start + found.offset, copied);
  std::fill(value.begin() + static_cast<std::ptrdiff_t>(copied), value.end(), ' ');
  length = static_cast<std::int16_t>(copied);
}

bool RecordStore::Compact(std::span<std::uint8_t> memory, StoreEntry& entry, std::uint32_t needed, BlockView& room) {
  BlockView block;
  for (bool ok = BlockAt(memory, entry, 0, block); ok; ok = NextBlock(memory, entry, block)) {
    if (memory[block.start + kHolesField] == 0) continue;
    if (!CompactBlock(memory, entry, block)) continue;
    if (block.free > needed) {
      room = block;
      return true;
    }
  }
  return false;
}

bool RecordStore::CompactBlock(std::span<std::uint8_t> memory, StoreEntry& entry, BlockView& block) {
  const std::size_t base = block.start;
  const std::uint32_t usedEnd = block.UsedEnd();
  // The copies before the first dead one stay where they are.
  const std::uint32_t firstDead = entry.firstDead[block.number];
  const std::uint32_t from = firstDead >= kBlockHeader && firstDead <= usedEnd ? firstDead : kBlockHeader;
  // The length of the copy at pos, from its own header when dead, from its element's entry when live.
  const auto lengthAt = [&](std::uint32_t pos) {
    const std::uint32_t reference = Word(memory, base + pos + 1);
    return memory[base + pos] == kDead ? reference : Word(memory, reference + 3);
  };

  // First make sure the copies add up, so that nothing moves in a block that does not.
  for (std::uint32_t pos = from; pos < usedEnd;) {
    if (pos + kCopyHeader > usedEnd) return false;
    const std::uint8_t state = memory[base + pos];
    if (state == kLive) {
      const std::uint32_t reference = Word(memory, base + pos + 1);
      if (reference % kIndexEntry != 0 || reference / kIndexEntry >= entry.elements) return false;
      if (memory[reference] != block.number || Word(memory, reference + 1) != pos + kCopyHeader) return false;
    } else if (state != kDead) {
      return false;
    }
    const std::uint32_t next = pos + kCopyHeader + lengthAt(pos);
    if (next > usedEnd) return false;
    pos = next;
  }

  std::uint32_t write = from;
  for (std::uint32_t pos = from; pos < usedEnd;) {
    const std::uint32_t copy = kCopyHeader + lengthAt(pos);
    if (memory[base + pos] == kLive) {
      if (write != pos) {
        const std::uint32_t reference = Word(memory, base + pos + 1);
        std::memmove(memory.data() + base + write, memory.data() + base + pos, copy);
        SetWord(memory, reference + 1, write + kCopyHeader);
      }
      write += copy;
    }
    pos += copy;
  }
  block.free = block.size - write;
  SetWord(memory, base + kFreeField, block.free);
  memory[base + kHolesField] = 0;  // no dead copy is left
  entry.firstDead[block.number] = 0;
  return true;
}

}  // namespace tolvex::channels
