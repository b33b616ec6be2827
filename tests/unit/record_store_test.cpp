// The record store over our PC's DOS memory: allocation sizes and codes, putting and getting, compaction
// of dead copies, and memory that does not add up.
#include "channels/record_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/pc/dos_memory.h"

namespace tolvex::testing {
namespace {

using channels::RecordStore;
using platform::DosMemory;
using platform::MemoryLayout;

// One element's in-place write: a run of one.
bool PutInPlace(RecordStore& store, std::int16_t number, std::int16_t element, std::size_t length, std::size_t at,
                std::string_view bytes, std::int16_t& code) {
  const RecordStore::ElementBytes write{element, bytes};
  return store.StorePutInPlaceEach(number, length, at, {&write, 1}, code) == 1;
}

// With the default layout and no program block, DOS has 36,864 paragraphs from paragraph 4096 up.
constexpr std::uint32_t kFreeParagraphs = 36864;
constexpr std::uint16_t kFirstSegment = 4096;

// The size that gives a store for elements 0 to count a data area of `units` paragraphs.
constexpr std::int32_t SizeFor(std::int32_t count, std::int32_t units) {
  return ((count + 1) * 5 + 256) / 16 * 16 + 16 + units * 16;
}

std::string Bytes(std::mt19937& random, std::size_t length) {
  std::string value(length, '\0');
  for (char& c : value) c = static_cast<char>(random() & 0xFF);
  return value;
}

class RecordStoreTest : public ::testing::Test {
 protected:
  explicit RecordStoreTest(const MemoryLayout& layout = {}) : memory(layout), store(memory) {}

  struct Got {
    std::string value;
    std::int16_t length = -99;
    std::int16_t code = -99;
  };

  std::int16_t Control(std::int16_t mode, std::int16_t number, std::int32_t& size, std::int16_t count) {
    std::int16_t code = -99;
    store.StoreControl(static_cast<channels::StoreMode>(mode), number, size, count, code);
    return code;
  }
  std::int16_t Allocate(std::int32_t size, std::int16_t count, std::int16_t number = 1) {
    return Control(1, number, size, count);
  }
  std::int16_t Free(std::int16_t number = 1) {
    std::int32_t size = 0;
    return Control(3, number, size, 0);
  }
  std::int16_t Put(std::int16_t element, std::string_view value, std::int16_t number = 1) {
    std::int16_t code = -99;
    store.StorePut(number, element, value, code);
    return code;
  }
  // The caller's string starts as `width` question marks, so that blank filling shows.
  Got Get(std::int16_t element, std::size_t width, std::int16_t number = 1) {
    Got got{std::string(width, '?')};
    store.StoreGet(got.length, number, element, got.value, got.code);
    return got;
  }
  // What a get into `width` characters gives for a stored value.
  static std::string Fitted(const std::string& value, std::size_t width) {
    std::string fitted = value.substr(0, width);
    fitted.resize(width, ' ');
    return fitted;
  }

  DosMemory memory;
  RecordStore store;
};

struct AllocateCase {
  const char* name;
  std::int32_t size;
  std::int16_t count;
  std::int16_t code;
  std::int32_t sizeAfter;
};

void PrintTo(const AllocateCase& c, std::ostream* out) { *out << c.name; }

class AllocateTest : public RecordStoreTest, public ::testing::WithParamInterface<AllocateCase> {};

TEST_P(AllocateTest, GivesItsCodeAndSize) {
  std::int32_t size = GetParam().size;
  EXPECT_EQ(Control(1, 1, size, GetParam().count), GetParam().code);
  EXPECT_EQ(size, GetParam().sizeAfter);
}

constexpr std::int32_t kTooMuch = (kFreeParagraphs + 1) * 16;

INSTANTIATE_TEST_SUITE_P(Sizes, AllocateTest,
                         ::testing::Values(AllocateCase{"ZeroSize", 0, 10, 6, 0},
                                           AllocateCase{"CountAboveTheLimit", 100000, 13050, 7, 100000},
                                           AllocateCase{"CountBelowMinusOne", 100000, -2, 7, 100000},
                                           AllocateCase{"CountAtTheLimit", 100000, 13049, 0, 16 * 2155 - 10},
                                           AllocateCase{"IndexNotBelowTheSize", 30981, 6144, 7, 30981},
                                           AllocateCase{"NoBlockInTheDataArea", 30992, 6144, 7, 30992},
                                           AllocateCase{"OneParagraphBlock", 30993, 6144, 0, 6},
                                           AllocateCase{"OneFullBlockAndAShortOne", 100000, 6144, 0, 68987},
                                           AllocateCase{"SizeRoundedUpToParagraphs", 100001, 6144, 0,
                                                        65525 + 16 * 218 - 10},
                                           AllocateCase{"ExactlyOneFullBlock", SizeFor(6144, 4096), 6144, 0, 65525},
                                           AllocateCase{"MoreThanDosHas", kTooMuch, 6144, 1, kFreeParagraphs},
                                           AllocateCase{"OneMebibyte", 1048576, 6144, 1, kFreeParagraphs},
                                           AllocateCase{"Negative", -16, 6144, 1, kFreeParagraphs}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RecordStoreTest, RefusedAllocationsLeaveDosMemoryAsItWasOrUntilTheFree) {
  const std::uint32_t before = memory.LargestFree();
  EXPECT_EQ(Allocate(kTooMuch, 10), 1);
  EXPECT_EQ(memory.LargestFree(), before);
  EXPECT_EQ(Put(0, "A"), 3);

  // After a 7 the memory stays with the store, which has no elements, until it is freed.
  EXPECT_EQ(Allocate(30981, 6144), 7);
  EXPECT_LT(memory.LargestFree(), before);
  EXPECT_EQ(Put(0, "A"), 3);
  EXPECT_EQ(Get(0, 5).code, 3);
  EXPECT_EQ(Free(), 0);
  EXPECT_EQ(memory.LargestFree(), before);
}

TEST_F(RecordStoreTest, AllocatingAgainFreesTheOldMemoryAndStartsEmpty) {
  ASSERT_EQ(Allocate(100000, 10), 0);
  const std::uint32_t afterOne = memory.LargestFree();
  ASSERT_EQ(Put(3, "OLD"), 0);
  ASSERT_EQ(Allocate(100000, 10), 0);
  EXPECT_EQ(memory.LargestFree(), afterOne);
  EXPECT_EQ(Get(3, 3).value, "   ");
}

TEST_F(RecordStoreTest, CallsOutsideTheTableOrTheStoresLifeGiveTheirCodes) {
  std::int32_t size = 0;
  EXPECT_EQ(Control(2, 1, size, 10), -1);  // the mode is examined first, even before a size of 0
  EXPECT_EQ(Control(0, 1, size, 10), -1);
  size = 100000;
  EXPECT_EQ(Control(1, 20, size, 10), -1);
  EXPECT_EQ(Control(1, -1, size, 10), -1);
  EXPECT_EQ(Control(3, 20, size, 10), -1);

  EXPECT_EQ(Put(0, "A"), 3);  // before allocate
  EXPECT_EQ(Get(0, 1).code, 3);
  ASSERT_EQ(Allocate(100000, 10), 0);
  for (const std::int16_t number : std::vector<std::int16_t>{20, -1}) {
    EXPECT_EQ(Put(0, "A", number), 3);
    EXPECT_EQ(Get(0, 1, number).code, 3);
  }
  EXPECT_EQ(Put(1, "A", 2), 3);  // another store, never allocated
  EXPECT_EQ(Put(10, "A"), 0);
  for (const std::int16_t element : std::vector<std::int16_t>{11, -1, -32768}) {
    EXPECT_EQ(Put(element, "A"), 8);
    EXPECT_EQ(Get(element, 1).code, 8);
  }
  EXPECT_EQ(Free(), 0);
  EXPECT_EQ(Put(10, "A"), 3);
  EXPECT_EQ(Get(10, 1).code, 3);
  EXPECT_EQ(Free(), 0);
}

TEST_F(RecordStoreTest, AFreeThatDosRefusesGives5AndKeepsTheStore) {
  ASSERT_EQ(Allocate(1000, 10), 0);
  ASSERT_EQ(memory.Free(kFirstSegment), 0);  // the block is gone behind the store's back
  EXPECT_EQ(Free(), 5);
  EXPECT_EQ(Put(0, "A"), 3);  // no memory to work in
}

TEST_F(RecordStoreTest, StoresSideBySideKeepTheirOwnValues) {
  ASSERT_EQ(Allocate(1000, 5, 0), 0);
  ASSERT_EQ(Allocate(1000, 5, 19), 0);
  ASSERT_EQ(Put(2, "ZERO", 0), 0);
  ASSERT_EQ(Put(2, "NINETEEN", 19), 0);
  EXPECT_EQ(Get(2, 8, 0).value, "ZERO    ");
  EXPECT_EQ(Get(2, 8, 19).value, "NINETEEN");
}

struct FitCase {
  const char* name;
  std::size_t width;
  std::string value;
  std::int16_t length;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class GetFitTest : public RecordStoreTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(GetFitTest, CutsOrFillsWithBlanks) {
  ASSERT_EQ(Allocate(1000, 10), 0);
  ASSERT_EQ(Put(4, "ABC"), 0);
  const Got got = Get(4, GetParam().width);
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.value, GetParam().value);
  EXPECT_EQ(got.length, GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Widths, GetFitTest,
                         ::testing::Values(FitCase{"Longer", 5, "ABC  ", 3}, FitCase{"Equal", 3, "ABC", 3},
                                           FitCase{"Shorter", 2, "AB", 2}, FitCase{"Empty", 0, "", 3}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RecordStoreTest, ValuesWithoutBytesAndWithZeroBytes) {
  ASSERT_EQ(Allocate(1000, 10), 0);
  Got never = Get(5, 22);
  EXPECT_EQ(never.value, std::string(22, ' '));
  EXPECT_EQ(never.length, 0);
  EXPECT_EQ(Get(5, 0).length, 0);

  const std::string zeros(22, '\0');
  ASSERT_EQ(Put(6, zeros), 0);
  EXPECT_EQ(Get(6, 22).value, zeros);
  EXPECT_EQ(Get(6, 22).length, 22);

  // An empty value removes the element's value.
  ASSERT_EQ(Put(6, ""), 0);
  EXPECT_EQ(Get(6, 22).value, std::string(22, ' '));
  EXPECT_EQ(Get(6, 22).length, 0);
  EXPECT_EQ(Get(6, 0).length, 0);
}

// A put in place gives every later get what the get, the bytes replaced and the put would have given; any
// call it does not fit is refused whole, touching neither DOS memory nor the code, so the caller's get and
// put take over with their own codes.
TEST_F(RecordStoreTest, PutsInPlaceOnlyOverALiveValueOfTheLengthGiven) {
  ASSERT_EQ(Allocate(100000, 6144), 0);
  const std::string value = std::string(11, 'A') + std::string(11, 'B');
  ASSERT_EQ(Put(5, value), 0);
  ASSERT_EQ(Put(7, "SHORT"), 0);
  struct Case {
    const char* name;
    std::int16_t store, element;
    std::size_t length, at;
    std::string bytes;
  };
  const Case refused[] = {
      {"no value", 1, 6, 22, 0, "X"},
      {"another length", 1, 7, 22, 0, "X"},
      {"past the value", 1, 5, 22, 20, "XYZ"},
      {"element above count", 1, 6145, 22, 0, "X"},
      {"negative element", 1, -1, 22, 0, "X"},
      {"store without elements", 2, 5, 22, 0, "X"},
      {"store out of range", 20, 5, 22, 0, "X"},
  };
  const std::vector<std::uint8_t> before(memory.Bytes().begin(), memory.Bytes().end());
  for (const Case& c : refused) {
    std::int16_t code = -99;
    EXPECT_FALSE(PutInPlace(store, c.store, c.element, c.length, c.at, c.bytes, code)) << c.name;
    EXPECT_EQ(code, -99) << c.name;
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory.Bytes().begin())) << "memory touched";

  std::int16_t code = -99;
  ASSERT_TRUE(PutInPlace(store, 1, 5, 22, 11, std::string("NEWS\0\0\0\0\0\0\0", 11), code));
  EXPECT_EQ(code, 0);
  const Got got = Get(5, 22);
  EXPECT_EQ(got.value, std::string(11, 'A') + std::string("NEWS\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(got.length, 22);
  // It stays the element's one live value: replacing it leaves room as before, and compaction keeps it.
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(Put(5, value), 0) << i;
  EXPECT_EQ(Get(5, 22).value, value);
  EXPECT_EQ(Get(7, 5).value, "SHORT");
}

TEST_F(RecordStoreTest, OneElementReplacedOverAndOverInATinyBlock) {
  ASSERT_EQ(Allocate(SizeFor(0, 13), 0), 0);  // one block of 208 bytes: three copies of 53 before compaction
  std::mt19937 random(7);
  for (int round = 0; round < 5000; ++round) {
    const std::string value = Bytes(random, 50);
    ASSERT_EQ(Put(0, value), 0) << "round " << round;
    ASSERT_EQ(Get(0, 50).value, value) << "round " << round;
  }
}

TEST_F(RecordStoreTest, LiveValuesThatLeaveNoRoomGive10) {
  // Elements 0 to 9 and one block of 112 bytes, 102 of them free.
  std::int32_t size = SizeFor(9, 7);
  ASSERT_EQ(Control(1, 1, size, 9), 0);
  ASSERT_EQ(size, 102);
  // A value needs more than its length and 3 free bytes.
  EXPECT_EQ(Put(0, std::string(99, 'Z')), 10);
  const std::string first(96, 'A');
  ASSERT_EQ(Put(0, first), 0);
  EXPECT_EQ(Put(1, "x"), 10);
  EXPECT_EQ(Get(1, 3).value, "   ");
  EXPECT_EQ(Get(0, 96).value, first);

  // The dead copy of a replaced value is reclaimed.
  const std::string second(96, 'B');
  EXPECT_EQ(Put(0, second), 0);
  EXPECT_EQ(Get(0, 96).value, second);

  // Also after compaction; a put that fails leaves its element without a value.
  EXPECT_EQ(Put(0, std::string(99, 'C')), 10);
  EXPECT_EQ(Get(0, 0).length, 0);
  EXPECT_EQ(Put(0, std::string(98, 'D')), 0);
  EXPECT_EQ(Get(0, 98).value, std::string(98, 'D'));
  EXPECT_EQ(Put(0, std::string(70000, 'E')), 10);
}

// Random puts, removals and gets over three blocks, checked against a map; far more is put than the store
// holds, so compaction runs block by block many times, and the live values never fill a block.
TEST_F(RecordStoreTest, EveryLiveElementReadsBackItsValueThroughCompactions) {
  constexpr std::int16_t kCount = 99;
  ASSERT_EQ(Allocate(SizeFor(kCount, 2 * 4096 + 300), kCount), 0);
  std::map<std::int16_t, std::string> model;
  std::mt19937 random(20240607);
  std::uniform_int_distribution<int> element(0, kCount), action(0, 9), shortLength(0, 40), longLength(0, 600);
  for (int step = 0; step < 60000; ++step) {
    const auto e = static_cast<std::int16_t>(element(random));
    const int what = action(random);
    if (what < 5) {
      const auto length = static_cast<std::size_t>(what == 0 ? longLength(random) : shortLength(random));
      const std::string value = Bytes(random, length);
      ASSERT_EQ(Put(e, value), 0) << "step " << step;
      if (value.empty()) model.erase(e);
      else model[e] = value;
    } else {
      const auto width = static_cast<std::size_t>(shortLength(random));
      const auto it = model.find(e);
      const std::string stored = it == model.end() ? "" : it->second;
      const Got got = Get(e, width);
      ASSERT_EQ(got.code, 0);
      ASSERT_EQ(got.value, Fitted(stored, width)) << "step " << step;
      ASSERT_EQ(got.length, static_cast<std::int16_t>(width == 0 ? stored.size() : std::min(width, stored.size())));
    }
  }
  for (std::int16_t e = 0; e <= kCount; ++e) {
    const auto it = model.find(e);
    const std::string stored = it == model.end() ? "" : it->second;
    EXPECT_EQ(Get(e, 600).value, Fitted(stored, 600)) << "element " << e;
  }
}

// The store as the program uses it: the memory that the far heap hands back, 6145 entries of 22 bytes,
// each replaced often enough that compaction has to reclaim the dead copies.
TEST(RecordStoreChannelTableTest, HoldsTheWholeTableInTheMemoryTheProgramGets) {
  const MemoryLayout layout;
  DosMemory memory(layout);
  platform::FarHeap heap(memory, layout);
  ASSERT_EQ(heap.Setmem(-(442368 + 16)), 16368);
  RecordStore store(memory);
  std::int32_t size = 442368;
  std::int16_t code = -99;
  store.StoreControl(channels::StoreMode::Allocate, 1, size, 6144, code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(size, 6 * 65525 + 18160 - 10);

  const auto entry = [](int element, int round) {
    std::string value(22, '\0');
    const std::string number = std::to_string(element * 10 + round);
    std::copy(number.begin(), number.end(), value.begin());
    return value;
  };
  for (int round = 0; round < 4; ++round) {
    for (std::int16_t e = 0; e <= 6144; ++e) {
      store.StorePut(1, e, entry(e, round), code);
      ASSERT_EQ(code, 0) << "round " << round << " element " << e;
    }
  }
  std::string value(22, ' ');
  std::int16_t length = 0;
  for (std::int16_t e = 0; e <= 6144; ++e) {
    store.StoreGet(length, 1, e, value, code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(value, entry(e, 3)) << "element " << e;
    ASSERT_EQ(length, 22);
  }
  store.StoreControl(channels::StoreMode::Free, 1, size, 0, code);
  EXPECT_EQ(code, 0);
}

// Bytes overwritten behind the store's back give codes, never a crash or a read or write outside the
// store's memory. The store's memory ends where DOS memory ends, so that the address checker sees any
// access beyond it, and the memory below it must keep its bytes.
struct Corruption {
  const char* name;
  void (*apply)(std::span<std::uint8_t> memory, std::size_t dataStart, std::size_t deadCopy, std::mt19937& random);
  bool nineHasNoValue;  // element 9, in the last block, reads as an element without a value
};

void PrintTo(const Corruption& corruption, std::ostream* out) { *out << corruption.name; }

void SetWord(std::span<std::uint8_t> memory, std::size_t at, std::uint32_t value) {
  memory[at] = static_cast<std::uint8_t>(value & 0xFF);
  memory[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
std::size_t Word(std::span<const std::uint8_t> memory, std::size_t at) {
  return std::size_t{memory[at]} | std::size_t{memory[at + 1]} << 8;
}
// Where the copy of element e starts: the block from its index entry, then the offset less the header.
std::size_t CopyOf(std::span<const std::uint8_t> memory, std::size_t dataStart, std::size_t e) {
  return (dataStart + std::size_t{memory[e * 5]} * 4096) * 16 + Word(memory, e * 5 + 1) - 3;
}
void Scramble(std::span<std::uint8_t> bytes, std::mt19937& random) {
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
}

class CorruptStoreTest : public RecordStoreTest, public ::testing::WithParamInterface<Corruption> {
 protected:
  static constexpr std::int16_t kCount = 9;
  static constexpr std::int32_t kDataUnits = 4096 + 20;  // a full block and one of 320 bytes
  static constexpr std::uint32_t kSystem = 4096;
  static constexpr auto kUnits = static_cast<std::uint32_t>(SizeFor(kCount, kDataUnits) / 16);

  CorruptStoreTest()
      : RecordStoreTest(MemoryLayout{.totalParagraphs = kSystem + kUnits, .systemParagraphs = kSystem}) {}
};

TEST_P(CorruptStoreTest, GivesCodesAndTouchesNothingOutside) {
  std::mt19937 random(99);
  ASSERT_EQ(Allocate(SizeFor(kCount, kDataUnits), kCount), 0);
  const std::span<std::uint8_t> bytes = memory.Block(kSystem);
  ASSERT_EQ(bytes.size(), std::size_t{kUnits} * 16);
  const auto dataStart = static_cast<std::size_t>(SizeFor(kCount, 0) / 16);
  // Element 0 nearly fills block 0; 7, 8 and 9 go to the short last block, where 8 leaves a dead copy.
  ASSERT_EQ(Put(0, Bytes(random, 65000)), 0);
  for (std::int16_t e = 1; e <= 4; ++e) ASSERT_EQ(Put(e, Bytes(random, 100)), 0);
  for (std::int16_t e = 5; e <= 9; ++e) ASSERT_EQ(Put(e, Bytes(random, 40)), 0);
  const std::size_t deadCopy = CopyOf(bytes, dataStart, 8);
  ASSERT_EQ(Put(8, Bytes(random, 40)), 0);
  ASSERT_EQ(bytes[9 * 5], 1);

  GetParam().apply(bytes, dataStart, deadCopy, random);
  if (GetParam().nineHasNoValue) {
    EXPECT_EQ(Get(9, 50).value, std::string(50, ' '));
    EXPECT_EQ(Get(9, 0).length, 0);
  }
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const auto e = static_cast<std::int16_t>(random() % (kCount + 1));
    if (random() % 2 == 0) {
      const std::size_t length = random() % (step % 200 == 0 ? 65000 : 300);
      const std::int16_t code = Put(e, Bytes(random, length));
      ASSERT_TRUE(code == 0 || code == 10) << code;
    } else {
      const std::size_t width = random() % 8 == 0 ? 66000 : random() % 400;
      const Got got = Get(e, width);
      ASSERT_EQ(got.code, 0);
      ASSERT_EQ(got.value.size(), width);
    }
  }
  const std::span<std::uint8_t> below = memory.Block(0);
  EXPECT_TRUE(std::all_of(below.begin(), below.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(Free(), 0);
}

constexpr std::size_t kNine = 9 * 5;
INSTANTIATE_TEST_SUITE_P(
    Layouts, CorruptStoreTest,
    ::testing::Values(
        Corruption{"IndexLengthRunsPastTheMemory",
                   [](auto m, auto, auto, auto&) { SetWord(m, kNine + 3, 0xFFFF); }, true},
        Corruption{"IndexBlockBeyondTheLast", [](auto m, auto, auto, auto&) { m[kNine] = 2; }, true},
        Corruption{"IndexOffsetInsideTheBlockHeader", [](auto m, auto, auto, auto&) { SetWord(m, kNine + 1, 4); },
                   true},
        Corruption{"CopyHeaderNeitherLiveNorDead",
                   [](auto m, auto d, auto, auto&) { m[CopyOf(m, d, 9)] = 7; }, true},
        Corruption{"LiveCopyClaimsAnotherElement",
                   [](auto m, auto d, auto, auto&) { SetWord(m, CopyOf(m, d, 7) + 1, 8 * 5); }, false},
        Corruption{"DeadCopyRunsPastTheBlock",
                   [](auto m, auto, auto dead, auto&) { SetWord(m, dead + 1, 0xFFFF); }, false},
        Corruption{"LastBlockSizeRunsPastTheMemory",
                   [](auto m, auto d, auto, auto&) { SetWord(m, (d + 4096) * 16, 0xFFFF); }, true},
        Corruption{"FreeBytesAboveTheBlockSize",
                   [](auto m, auto d, auto, auto&) {
                     SetWord(m, d * 16 + 2, 0xFFFF);
                     SetWord(m, (d + 4096) * 16 + 2, 400);
                   },
                   true},
        // Gets go straight through the index, so only puts and compaction lose the last block.
        Corruption{"LastBlockShrunkBelowItsDeadCopy",
                   [](auto m, auto d, auto, auto&) {
                     SetWord(m, (d + 4096) * 16, 20);
                     SetWord(m, (d + 4096) * 16 + 2, 5);
                   },
                   true},
        Corruption{"NextLinkLeadsElsewhere", [](auto m, auto d, auto, auto&) { SetWord(m, d * 16 + 4, 3); }, false},
        Corruption{"ScrambledIndex", [](auto m, auto d, auto, auto& r) { Scramble(m.first(d * 16), r); }, false},
        Corruption{"ScrambledBlockHeaders",
                   [](auto m, auto d, auto, auto& r) {
                     Scramble(m.subspan(d * 16, 10), r);
                     Scramble(m.subspan((d + 4096) * 16, 10), r);
                   },
                   false},
        Corruption{"ScrambledEverything", [](auto m, auto, auto, auto& r) { Scramble(m, r); }, false},
        Corruption{"SprinkledBytes",
                   [](auto m, auto, auto, auto& r) {
                     for (int i = 0; i < 300; ++i) m[r() % m.size()] = static_cast<std::uint8_t>(r());
                   },
                   false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvex::testing

namespace tolvex::testing {
namespace {

// StorePutEach against the same puts made one by one: two stores, each in its own DOS memory, set up the
// same way; after the puts every byte of DOS memory must agree, and so must every call after them.
class PutEachTest : public ::testing::Test {
 public:
  struct Side {
    explicit Side(const MemoryLayout& layout) : memory(layout), store(memory) {}
    DosMemory memory;
    RecordStore store;
  };

  struct Case {
    const char* name;
    std::int32_t size;
    std::int16_t count;
    // Puts before the fill, the same on both sides: elements that already have values, dead copies.
    std::vector<std::pair<std::int16_t, std::string>> before;
    std::int16_t first, last;
    std::string value;
    std::int16_t store = 1;
  };

 protected:
  // Both sides set up, the plain one filled by single puts and the other by StorePutEach: the element each
  // stopped at and the code it left must agree.
  void Fill(const Case& c) {
    for (Side* side : {&plain, &quick}) {
      std::int32_t size = c.size;
      std::int16_t code = -99;
      side->store.StoreControl(channels::StoreMode::Allocate, 1, size, c.count, code);
      ASSERT_EQ(code, 0);
      for (const auto& [element, value] : c.before) {
        side->store.StorePut(1, element, value, code);
        ASSERT_EQ(code, 0);
      }
    }
    std::int16_t plainCode = -99, quickCode = -99;
    std::int32_t stopped = c.first;
    for (; stopped <= c.last; ++stopped) {
      plain.store.StorePut(c.store, static_cast<std::int16_t>(stopped), c.value, plainCode);
      if (plainCode != 0) break;
    }
    EXPECT_EQ(quick.store.StorePutEach(c.store, c.first, c.last, c.value, quickCode), stopped);
    EXPECT_EQ(quickCode, plainCode);
    ExpectSameMemory();
  }

  void ExpectSameMemory() {
    const auto a = plain.memory.Bytes(), b = quick.memory.Bytes();
    ASSERT_EQ(a.size(), b.size());
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin());
    EXPECT_TRUE(differ.first == a.end()) << "DOS memory differs at byte " << (differ.first - a.begin());
  }

  // Random puts (replacements, removals, values long enough to force compaction) and gets on both sides,
  // every result compared, and the memory at the end.
  void ThenTheSame(std::int16_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    for (int step = 0; step < 5000; ++step) {
      const auto e = static_cast<std::int16_t>(random() % static_cast<std::uint32_t>(count + 2));  // count + 1: 8
      if (random() % 3 != 0) {
        const std::size_t length = random() % 8 == 0 ? random() % 400 : random() % 30;
        const std::string value = Bytes(random, length);
        std::int16_t a = -99, b = -99;
        plain.store.StorePut(1, e, value, a);
        quick.store.StorePut(1, e, value, b);
        ASSERT_EQ(a, b) << "put, step " << step;
      } else {
        std::string a(random() % 30, '?'), b = a;
        std::int16_t lengthA = -99, lengthB = -99, codeA = -99, codeB = -99;
        plain.store.StoreGet(lengthA, 1, e, a, codeA);
        quick.store.StoreGet(lengthB, 1, e, b, codeB);
        ASSERT_EQ(std::tie(a, lengthA, codeA), std::tie(b, lengthB, codeB)) << "get, step " << step;
      }
    }
    ExpectSameMemory();
  }

  Side plain{MemoryLayout{}}, quick{MemoryLayout{}};
};

class PutEachCaseTest : public PutEachTest, public ::testing::WithParamInterface<int> {};

std::vector<std::pair<std::int16_t, std::string>> Scattered(std::int16_t count, std::size_t length, int every) {
  std::vector<std::pair<std::int16_t, std::string>> puts;
  std::mt19937 random(5);
  for (std::int16_t e = 0; e <= count; e = static_cast<std::int16_t>(e + every))
    puts.emplace_back(e, Bytes(random, length));
  return puts;
}

const std::string kEmptyEntry(22, '\0');

const PutEachTest::Case kPutEachCases[] = {
    // The channel table: its memory, elements 1 to 6144, 22 zero bytes each.
    {"TheChannelTable", 442368, 6144, {}, 1, 6144, kEmptyEntry},
    {"FromElementZero", 442368, 6144, {}, 0, 6144, kEmptyEntry},
    // Values already there die on the way; replaced ones leave dead copies in the early blocks.
    {"OverValuesAndDeadCopies", 442368, 6144, Scattered(6144, 22, 3), 1, 6144, std::string(22, 'v')},
    // Four blocks of 65,536 and a short one: the copies cross from block to block.
    {"AcrossBlocks", SizeFor(6144, 4 * 4096 + 100), 6144, {}, 1, 6144, std::string(30, 'x')},
    // No room for all: it stops with 10 at the element where the puts stop.
    {"RunsOutOfRoom", SizeFor(999, 4096 + 50), 999, {}, 0, 999, std::string(90, 'r')},
    // Replaced values fill the blocks with dead copies: the fill compacts half-way and goes on.
    {"CompactsOnTheWay", SizeFor(99, 300), 99, Scattered(99, 40, 2), 0, 99, std::string(30, 'c')},
    // Elements above count give 8 where the puts reach them; negative ones at once.
    {"PastTheLastElement", SizeFor(99, 300), 99, {}, 90, 120, "abc"},
    {"NegativeElements", SizeFor(99, 300), 99, {}, -5, 10, "abc"},
    {"StoreNeverAllocated", SizeFor(99, 300), 99, {}, 0, 10, "abc", 2},
    {"NoElementsAtAll", SizeFor(99, 300), 99, {}, 10, 9, "abc"},
    {"EmptyValuesRemove", SizeFor(99, 300), 99, Scattered(99, 10, 2), 0, 99, ""},
    {"ValueNoBlockTakes", 442368, 6144, {}, 1, 6144, std::string(65522, 'L')},
};

TEST_P(PutEachCaseTest, LeavesTheStoreAsThePutsOneByOne) {
  const Case& c = kPutEachCases[GetParam()];
  SCOPED_TRACE(c.name);
  Fill(c);
  ThenTheSame(c.count, static_cast<std::uint32_t>(GetParam()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutEachCaseTest, ::testing::Range(0, static_cast<int>(std::size(kPutEachCases))),
                         [](const auto& p) { return std::string(kPutEachCases[p.param].name); });

}  // namespace
}  // namespace tolvex::testing

namespace tolvex::testing {
namespace {

// StorePutInPlaceEach against the same puts in place made one by one, each list taken up again after the
// write it stops at (as loading does): two stores set up alike, over memory laid out and then damaged the
// same way; the count, the code and every byte of DOS memory must agree.
struct InPlaceCase {
  const char* name;
  // Damage done to both sides' memory after the set-up; `value` gives where an element's value starts,
  // `block` where the header of its block does.
  std::function<void(std::span<std::uint8_t>, const std::function<std::size_t(int)>& value,
                     const std::function<std::size_t(int)>& block)>
      damage;
  std::vector<std::int16_t> elements;
  std::size_t at = 0;
  std::string bytes = std::string(11, 'N');
  std::int16_t store = 1;
};

TEST(RecordStorePutsInPlace, ManyAtOnceAsOneByOne) {
  constexpr std::int16_t kCount = 120;
  // Element 0 nearly fills block 0, 1 to 20 take the rest of it, 21 to 120 go to block 1; all values are
  // 22 bytes but element 0's and 70's.
  const auto setUp = [](RecordStore& store) {
    std::int32_t asked = SizeFor(kCount, 4096 + 200);
    std::int16_t code = -99;
    store.StoreControl(channels::StoreMode::Allocate, 1, asked, kCount, code);
    for (std::int16_t e = 0; code == 0 && e <= kCount; ++e) {
      const std::size_t length = e == 0 ? 65000 : e == 70 ? 30 : 22;
      store.StorePut(1, e, std::string(length, static_cast<char>('a' + e % 26)), code);
    }
    return code;
  };
  // Element 2's new bytes make a live copy header for element 3, whose value is moved inside element 2's.
  std::string header(11, 'h');
  header[4] = 0, header[5] = 3 * 5, header[6] = 0;
  const InPlaceCase cases[] = {
      {"AcrossTwoBlocks", nullptr, {1, 2, 3, 19, 20, 21, 22, 100, 120}},
      {"AnotherLengthHalfWay", nullptr, {1, 2, 70, 3, 0, 4}},
      {"PastTheValue", nullptr, {1, 2, 3}, 15},
      {"ElementsOutside", nullptr, {5, 121, 6, -1, 7}},
      {"StoreOutOfRange", nullptr, {5, 6}, 0, std::string(11, 'N'), 20},
      {"DeadCopyHalfWay", [](auto m, auto& value, auto&) { m[value(30) - 3] = 1; }, {29, 30, 31}},
      {"IndexEntryWithoutValue", [](auto m, auto&, auto&) { m[40 * 5 + 1] = m[40 * 5 + 2] = 0; }, {39, 40, 41}},
      {"SecondBlockHeaderBroken",
       [](auto m, auto&, auto& block) { m[block(21)] = m[block(21) + 1] = 0xFF; },
       {19, 20, 21, 22, 1}},
      {"WrittenBytesMakeTheNextHeader",
       [](auto m, auto& value, auto& block) {
         const std::size_t offset = value(2) + 4 + 3 - block(2);
         m[3 * 5 + 1] = static_cast<std::uint8_t>(offset & 0xFF);
         m[3 * 5 + 2] = static_cast<std::uint8_t>(offset >> 8);
       },
       {2, 3},
       0,
       header},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    DosMemory plainMemory(MemoryLayout{}), quickMemory(MemoryLayout{});
    RecordStore plain(plainMemory), quick(quickMemory);
    ASSERT_EQ(setUp(plain), 0);
    ASSERT_EQ(setUp(quick), 0);
    for (DosMemory* memory : {&plainMemory, &quickMemory}) {
      const std::span<std::uint8_t> bytes = memory->Block(kFirstSegment);
      const auto dataStart = static_cast<std::size_t>(SizeFor(kCount, 0) / 16);
      const std::function<std::size_t(int)> block = [bytes, dataStart](int e) {
        return (dataStart + std::size_t{bytes[static_cast<std::size_t>(e) * 5]} * 4096) * 16;
      };
      const std::function<std::size_t(int)> value = [bytes, block](int e) {
        return block(e) + Word(bytes, static_cast<std::size_t>(e) * 5 + 1);
      };
      ASSERT_EQ(bytes[21 * 5], 1) << "element 21 in block 1";
      if (c.damage) c.damage(bytes, value, block);
    }
    std::vector<RecordStore::ElementBytes> writes;
    for (const std::int16_t e : c.elements) writes.push_back({e, c.bytes});
    for (std::size_t from = 0; from < writes.size();) {
      std::int16_t plainCode = -99, quickCode = -99;
      std::size_t one = from;
      while (one < writes.size() && PutInPlace(plain, c.store, writes[one].element, 22, c.at, c.bytes, plainCode))
        ++one;
      const std::size_t many =
          from + quick.StorePutInPlaceEach(c.store, 22, c.at, std::span(writes).subspan(from), quickCode);
      ASSERT_EQ(many, one) << "from " << from;
      EXPECT_EQ(quickCode, plainCode);
      from = one + 1;
    }
    EXPECT_TRUE(std::equal(plainMemory.Bytes().begin(), plainMemory.Bytes().end(), quickMemory.Bytes().begin()));
  }
}

}  // namespace
}  // namespace tolvex::testing
