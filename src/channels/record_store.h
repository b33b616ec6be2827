#pragma once
// The record store: numbered byte strings kept packed in blocks of DOS memory, 20 stores side by side.
// Replacing a value leaves a dead copy; a block is compacted only when no block has room for a new copy.
// Every failure is a code in ECode, never a crash or a store outside the store's memory.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_memory.h"

namespace tolvex::channels {

class RecordStore {
 public:
  static constexpr int kStores = 20;
  static constexpr int kMaxElements = 13050;

  explicit RecordStore(platform::DosMemory& memory);

  // Mode 1 allocates memory for elements 0 to count (size in: bytes asked for; out: bytes free for values,
  // or the largest block DOS has, in paragraphs, when DOS refuses); mode 3 frees the store.
  void StoreControl(std::int16_t mode, std::int16_t store, std::int32_t& size, std::int16_t count,
                    std::int16_t& ECode);
  void StorePut(std::int16_t store, std::int16_t element, std::string_view value, std::int16_t& ECode);
  // Copies the element's value into `value` (cut, or filled with blanks), whose length does not change.
  void StoreGet(std::int16_t& length, std::int16_t store, std::int16_t element, std::string& value,
                std::int16_t& ECode);

 private:
  struct StoreEntry {
    std::uint16_t memoryUnits = 0;
    std::uint32_t sizeAsked = 0;
    std::uint16_t elements = 0;
    std::uint16_t segment = 0;
    std::uint32_t firstBlock = 0;  // byte offsets within the store's memory
    std::uint32_t lastBlock = 0;
  };
  std::span<std::uint8_t> MemoryOf(const StoreEntry& entry);
  bool Compact(StoreEntry& entry, std::uint32_t needed, std::uint32_t& blockOffset, std::uint8_t& blockNumber);

  platform::DosMemory& memory_;
  std::array<StoreEntry, kStores> stores_{};
};

}  // namespace tolvex::channels
