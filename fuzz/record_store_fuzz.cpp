// The record store: random sequences of allocate, put, get and free on 20 stores (and numbers beyond
// them), checked call by call against a model that keeps each store's values in a map. The codes must be
// those of the store's rules; a get must give back the last value put, cut or filled with blanks; a
// put may find no room (10) only when the live values really leave none.
//
// Input: one operation after the other, each an operation byte and its arguments.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "channels/record_store.h"
#include "fuzz_input.h"
#include "platform/pc/dos_memory.h"

namespace {

using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::Require;

// A full block has its own constant because the formula Allocate uses for a partial block, units *
// 16 - 10, would give 65526 for 4096 units, one byte too many.
constexpr std::uint32_t kFullBlockFree = 65525;
constexpr std::uint32_t kFullBlockUnits = 4096;
// Counted on top of each live value's own bytes: a value of 5 bytes takes 8.
constexpr std::uint32_t kCopyHeader = 3;
// 1,048,560 bytes, the largest size whose count of 16-byte units still fits 16 bits.
constexpr std::uint32_t kLargestSize = 0xFFFF * 16;
constexpr std::size_t kMostOperations = 300;

// What one store should hold. A default Model is a store without memory, so assigning Model{} is
// how a free, or the release before a new allocation, is recorded. Memory without elements is a
// state of its own, left by an allocate that gave 7.
struct Model {
  bool memory = false;                // holds DOS memory
  std::uint32_t elements = 0;         // count + 1; 0 = no elements
  std::vector<std::uint32_t> blocks;  // free bytes of each block when it was empty
  // An element without an entry reads as empty: never put, put empty, or refused with 10.
  std::map<std::uint32_t, std::string> values;

  // Dead copies are left out, so this is what the store still needs once every block is compacted.
  std::uint64_t Live() const {
    std::uint64_t sum = 0;
    for (const auto& [element, value] : values) sum += value.size() + kCopyHeader;
    return sum;
  }
  std::uint64_t Capacity() const {
    std::uint64_t sum = 0;
    for (const std::uint32_t b : blocks) sum += b;
    return sum;
  }
};

// The store under test beside its models. The order of the members matters: memory is built from
// layout and store from memory.
struct Rig {
  tolvex::platform::MemoryLayout layout{40960, 4096, 4096, 16384};
  tolvex::platform::DosMemory memory{layout};
  tolvex::channels::RecordStore store{memory};
  std::array<Model, tolvex::channels::RecordStore::kStores> models{};

  Model* ModelOf(std::int16_t number) {
    return number >= 0 && number < tolvex::channels::RecordStore::kStores ? &models[static_cast<std::size_t>(number)]
                                                                          : nullptr;
  }

  // The checks follow the order in which the store judges a call: size 0 comes before the store
  // number, so size 0 for store 25 gives 6 and not -1.
  void Allocate(std::int16_t number, std::int32_t size, std::int16_t count) {
    const std::uint32_t largestBefore = memory.LargestFree();
    Model* model = ModelOf(number);
    const bool heldMemory = model && model->memory;
    std::int32_t sizeVariable = size;
    // A value that is none of the expected codes, so a call that leaves the code unset fails the
    // checks.
    std::int16_t ECode = 0x55;
    store.StoreControl(tolvex::channels::StoreMode::Allocate, number, sizeVariable, count, ECode);
    if (size == 0) {
      Require(ECode == 6, "allocate of size 0 gives 6");
      return;
    }
    if (!model) {
      Require(ECode == -1, "allocate of a store beyond 19 gives -1");
      return;
    }
    // Rounded up to whole units: 17 bytes take 2. A negative size is caught by beyondDos, whatever
    // the units say.
    const std::uint32_t units = size > 0 ? (static_cast<std::uint32_t>(size) + 15) / 16 : 0;
    const bool beyondDos = size < 0 || static_cast<std::uint32_t>(size) > kLargestSize;
    if (beyondDos || ECode == 1) {
      Require(ECode == 1, "allocate of a size DOS cannot give gives 1");
      // The size comes back in 16-byte units, as LargestFree counts them, not in bytes, and is
      // held to 65535.
      Require(std::cmp_equal(sizeVariable, std::min<std::uint32_t>(memory.LargestFree(), 0xFFFF)),
              "after 1 the size is the largest block");
      Require(beyondDos || units > memory.LargestFree(), "1 although DOS had the memory");
      // A size DOS could give frees the store's old memory first; one it never could leaves the store.
      if (!beyondDos) *model = Model{};
      return;
    }
    // A store that held memory gives it back first, so the largest block from before the call
    // limits only a store that held none.
    Require(heldMemory || units <= largestBefore, "memory given that DOS did not have");
    *model = Model{};
    // Set before the index is judged, because a store that gets 7 keeps its memory while its
    // elements stay at 0.
    model->memory = true;
    // Widened first, so that a count of 32767 does not overflow. A count of -1 gives 0 elements,
    // which is no fault here, but puts and gets then give 3.
    const std::int32_t elements = std::int32_t{count} + 1;
    // A count of 99 makes 100 elements and an index of 756 bytes, so the data starts at unit 756 /
    // 16 + 1 = 48.
    const std::uint32_t index = static_cast<std::uint32_t>(std::max(elements, 0)) * 5 + 256;
    const std::uint32_t dataStart = index / 16 + 1;
    if (elements < 0 || elements > 13050 || index >= static_cast<std::uint32_t>(size) || units <= dataStart) {
      Require(ECode == 7, "allocate that cannot hold the index or a block gives 7");
      return;
    }
    Require(ECode == 0, "allocate gives 0");
    // With that index, a size of 100000 is 6250 units and leaves 6202 for data: one full block,
    // and 2106 units with 2106 * 16 - 10 = 33686 free bytes. The capacity is then 99211.
    const std::uint32_t data = units - dataStart;
    for (std::uint32_t b = 0; b < data / kFullBlockUnits; ++b) model->blocks.push_back(kFullBlockFree);
    if (data % kFullBlockUnits != 0) model->blocks.push_back(data % kFullBlockUnits * 16 - 10);
    model->elements = static_cast<std::uint32_t>(elements);
    Require(std::cmp_equal(sizeVariable, model->Capacity()), "the size after allocate is the bytes free for values");
  }

  // Freeing a store that holds nothing gives 0 as well, so the model's memory flag plays no part.
  void Free(std::int16_t number) {
    std::int32_t size = 0;
    std::int16_t ECode = 0x55;
    store.StoreControl(tolvex::channels::StoreMode::Free, number, size, 0, ECode);
    Model* model = ModelOf(number);
    Require(ECode == (model ? 0 : -1), "free gives 0, or -1 beyond store 19");
    if (model) *model = Model{};
  }

  // The code of a put or get that cannot reach its element, or 0.
  std::int16_t Reach(std::int16_t number, std::int16_t element) {
    const Model* model = ModelOf(number);
    if (!model || model->elements == 0) return 3;
    // Seen as unsigned, a negative element lies beyond any index: -1 becomes 65535.
    if (static_cast<std::uint16_t>(element) >= model->elements) return 8;
    return 0;
  }

  void Put(std::int16_t number, std::int16_t element, const std::string& value) {
    std::int16_t ECode = 0x55;
    store.StorePut(number, element, value, ECode);
    const std::int16_t reach = Reach(number, element);
    if (reach != 0) {
      Require(ECode == reach, "put that cannot reach its element gives 3 or 8");
      return;
    }
    Model& model = *ModelOf(number);
    const auto key = static_cast<std::uint16_t>(element);
    // The old value goes before the new one is judged, so it takes no room in the sums below, and
    // after a 10 the element reads as empty.
    model.values.erase(key);
    if (value.empty()) {
      Require(ECode == 0, "an empty put gives 0");
      return;
    }
    const std::uint64_t needed = value.size() + kCopyHeader;
    const std::uint64_t live = model.Live();
    // There is at least one block here: elements is set only when a unit is left for data.
    const std::uint32_t largestBlock = *std::max_element(model.blocks.begin(), model.blocks.end());
    // Free bytes can be scattered: with 3 blocks and 100 bytes needed, up to 300 may be free in
    // all without room in any one block.
    if (ECode == 10) {
      // Every block, compacted, has no more than `needed` free bytes.
      Require(model.Capacity() - live <= needed * model.blocks.size(), "10 although the live values leave room");
      if (model.blocks.size() == 1) Require(model.Capacity() - live <= needed, "10 in a block with room");
      return;
    }
    // The comparison is strict: a block with 6 free bytes takes a value of 2 bytes (5 needed) but
    // not one of 3.
    Require(needed < largestBlock, "a value longer than any block was put");
    Require(ECode == 0, "put gives 0 or 10");
    Require(live + needed < model.Capacity(), "more live bytes than the blocks hold");
    model.values[key] = value;
  }

  void Get(std::int16_t number, std::int16_t element, std::size_t length) {
    // Filled with a byte other than the blank, so that a tail the store fails to blank shows.
    std::string value(length, '\x7F');
    std::int16_t got = -7;
    std::int16_t ECode = 0x55;
    store.StoreGet(got, number, element, value, ECode);
    const std::int16_t reach = Reach(number, element);
    if (reach != 0) {
      Require(ECode == reach, "get that cannot reach its element gives 3 or 8");
      return;
    }
    Require(ECode == 0, "get gives 0");
    const Model& model = *ModelOf(number);
    const auto found = model.values.find(static_cast<std::uint16_t>(element));
    const std::string stored = found == model.values.end() ? std::string() : found->second;
    // The length is a 16-bit word: values above 32,767 bytes come back as their unsigned length.
    const auto gotLength = static_cast<std::uint16_t>(got);
    if (length == 0) {
      Require(gotLength == stored.size(), "get into an empty string gives the stored length");
      return;
    }
    // With "ABC" stored, a length of 5 gives 3 and two blanks after the value, and a length of 2
    // gives 2 and "AB".
    const std::size_t copied = std::min(length, stored.size());
    Require(gotLength == copied, "get gives the bytes copied");
    Require(value == stored.substr(0, copied) + std::string(length - copied, ' '), "get gives the value back");
  }
};

// Most bytes choose among stores 0 to 3, so that operations meet on the same store often enough to
// fill it.
std::int16_t StoreNumber(FuzzInput& in) {
  const std::uint8_t b = in.Byte();
  if (b < 200) return static_cast<std::int16_t>(b % 4);
  if (b < 240) return static_cast<std::int16_t>(b % 20);
  return static_cast<std::int16_t>(in.Word());  // mostly no store at all
}

std::int32_t Size(FuzzInput& in) {
  switch (in.Byte() % 5) {
    case 0: return in.Byte();
    case 1: return in.Word();
    case 2: return std::int32_t{in.Word()} * 16 + in.Byte() % 16;
    case 3: return 65536 + std::int32_t{in.Word()};
    default: return static_cast<std::int32_t>(std::uint32_t{in.Word()} << 16 | in.Word());
  }
}

// The third case straddles the limit of 13050 elements: 13049 is the last count within it.
std::int16_t Count(FuzzInput& in) {
  switch (in.Byte() % 4) {
    case 0: return static_cast<std::int16_t>(in.Byte());
    case 1: return static_cast<std::int16_t>(in.Word() % 14000);
    case 2: return static_cast<std::int16_t>(13048 + in.Byte() % 4);
    default: return static_cast<std::int16_t>(in.Word());
  }
}

std::int16_t Element(FuzzInput& in) {
  const std::uint8_t b = in.Byte();
  if (b < 200) return static_cast<std::int16_t>(b % 40);
  return static_cast<std::int16_t>(in.Word());
}

std::string Value(FuzzInput& in) {
  const std::uint8_t b = in.Byte();
  if (b < 200) return in.Bytes(b % 64);
  // Long values, up to beyond what one block takes.
  const std::size_t length = b < 250 ? in.Word() % 4096u : 60000 + in.Word() % 6000u;
  return std::string(length, static_cast<char>(in.Byte()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Rig rig;
  for (std::size_t n = 0; n < kMostOperations && !in.Empty(); ++n) {
    switch (in.Byte() % 10) {
      case 0: {
        const std::int16_t number = StoreNumber(in);
        // Read into locals because C++ leaves the order of evaluating arguments open; only the
        // last read may stand inside the call.
        const std::int32_t bytes = Size(in);
        rig.Allocate(number, bytes, Count(in));
        break;
      }
      case 1:
      case 2:
      case 3: {
        const std::int16_t number = StoreNumber(in);
        const std::int16_t element = Element(in);
        rig.Put(number, element, Value(in));
        break;
      }
      case 4: {
        // The same element over and over: the blocks fill with dead copies and compaction reclaims them.
        const std::int16_t number = StoreNumber(in);
        const std::int16_t element = Element(in);
        const std::string value = Value(in);
        // The model keeps one copy however often the put is repeated: 1000 bytes put 64 times add
        // 1003 live bytes.
        const int times = in.Byte() % 64 + 1;
        for (int i = 0; i < times; ++i) rig.Put(number, element, value);
        break;
      }
      case 5:
      case 6: {
        const std::int16_t number = StoreNumber(in);
        const std::int16_t element = Element(in);
        rig.Get(number, element, in.Byte() % 80u);
        break;
      }
      case 7: rig.Free(StoreNumber(in)); break;
      case 8: {
        std::int32_t bytes = 100;
        std::int16_t ECode = 0x55;
        const auto mode = static_cast<std::int16_t>(in.Byte());
        // The store would carry these two out without the model knowing, and later checks would
        // then fail.
        if (mode == 1 || mode == 3) break;
        rig.store.StoreControl(static_cast<tolvex::channels::StoreMode>(mode), StoreNumber(in), bytes, 5, ECode);
        Require(ECode == -1, "a mode other than 1 and 3 gives -1");
        Require(bytes == 100, "a refused mode changed the size");
        break;
      }
      default: {
        // Every value of a store reads back whole.
        const std::int16_t number = StoreNumber(in);
        // The length asked for is the value's own, so nothing is cut or filled, and values above
        // 32,767 bytes are compared whole too.
        if (const Model* model = rig.ModelOf(number); model && model->elements != 0)
          for (const auto& [element, value] : model->values)
            rig.Get(number, static_cast<std::int16_t>(element), value.size());
        break;
      }
    }
  }
  return 0;
}
