// DOS memory in paragraphs and the far heap's Setmem, which hands paragraphs back to DOS.
#include "platform/pc/dos_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tolvex::platform {
namespace {

// The default layout: DOS keeps paragraphs 0 to 4095, everything from 4096 to 40,959 is free.
constexpr std::uint16_t kFirstFree = 4096;
constexpr std::uint32_t kFreeParagraphs = 36864;

class DosMemoryTest : public ::testing::Test {
 protected:
  DosMemory memory{MemoryLayout{}};
};

TEST_F(DosMemoryTest, AllocatesFirstFitAboveDos) {
  const DosMemory::Allocation a = memory.Allocate(100);
  const DosMemory::Allocation b = memory.Allocate(200);
  EXPECT_EQ(a.error, 0);
  EXPECT_EQ(a.segment, kFirstFree);
  EXPECT_EQ(b.segment, kFirstFree + 100);
  EXPECT_EQ(memory.Block(a.segment).size(), 1600u);
  EXPECT_TRUE(memory.Block(kFirstFree + 1).empty());  // not the start of a block
  EXPECT_EQ(memory.LargestFree(), kFreeParagraphs - 300);
}

TEST_F(DosMemoryTest, RefusesMoreThanTheLargestBlockAndNamesIt) {
  const DosMemory::Allocation all = memory.Allocate(kFreeParagraphs + 1);
  EXPECT_EQ(all.error, 8);
  EXPECT_EQ(all.largest, kFreeParagraphs);

  // A gap left by a free counts only for itself.
  const std::uint16_t a = memory.Allocate(100).segment;
  ASSERT_EQ(memory.Allocate(200).error, 0);
  ASSERT_EQ(memory.Free(a), 0);
  EXPECT_EQ(memory.Allocate(kFreeParagraphs).largest, kFreeParagraphs - 300);
  EXPECT_EQ(memory.LargestFree(), kFreeParagraphs - 300);
  EXPECT_EQ(memory.Allocate(kFreeParagraphs - 300).segment, kFirstFree + 300);
  EXPECT_EQ(memory.LargestFree(), 100u);
}

TEST_F(DosMemoryTest, FreeGivesTheBlockBackOnceAndNeverDosOwn) {
  const std::uint16_t a = memory.Allocate(100).segment;
  const std::uint16_t b = memory.Allocate(200).segment;
  EXPECT_EQ(memory.Free(a), 0);
  EXPECT_EQ(memory.Free(a), 9);
  EXPECT_EQ(memory.Free(0), 9);
  EXPECT_EQ(memory.Free(b + 1), 9);
  EXPECT_TRUE(memory.Block(a).empty());
  // The gap is reused first; what does not fit in it goes behind the last block.
  EXPECT_EQ(memory.Allocate(50).segment, kFirstFree);
  EXPECT_EQ(memory.Allocate(100).segment, b + 200);
  EXPECT_EQ(memory.Allocate(50).segment, kFirstFree + 50);
}

TEST_F(DosMemoryTest, ResizesInPlaceUpToTheNextBlock) {
  const std::uint16_t a = memory.Allocate(100).segment;
  const std::uint16_t b = memory.Allocate(200).segment;
  EXPECT_EQ(memory.Resize(a, 40), 0);
  EXPECT_EQ(memory.Block(a).size(), 640u);
  EXPECT_EQ(memory.Resize(a, 101), 8);  // b follows at 100
  EXPECT_EQ(memory.Block(a).size(), 640u);
  EXPECT_EQ(memory.Resize(a, 100), 0);
  EXPECT_EQ(memory.Resize(a, 40), 0);
  EXPECT_EQ(memory.Allocate(60).segment, a + 40);  // the paragraphs given back are free again

  EXPECT_EQ(memory.Resize(b, kFreeParagraphs - 100), 0);  // the last block grows to the end of memory
  EXPECT_EQ(memory.Resize(b, kFreeParagraphs - 99), 8);
  EXPECT_EQ(memory.Resize(b + 1, 10), 9);
  EXPECT_EQ(memory.Resize(0, 10), 9);
}

TEST(FarHeapTest, ShrinkingHandsTheParagraphsToDos) {
  const MemoryLayout layout;
  DosMemory memory(layout);
  FarHeap heap(memory, layout);
  constexpr std::int32_t kTable = 458752 - 16384;  // what the program hands the record store
  constexpr std::uint32_t kTableParagraphs = (kTable + 15) / 16;

  EXPECT_EQ(heap.Setmem(0), 458752);
  EXPECT_EQ(memory.Allocate(kTableParagraphs).error, 8);
  EXPECT_EQ(heap.Setmem(-(kTable + 16)), 16368);
  EXPECT_EQ(heap.Setmem(0), 16368);
  const DosMemory::Allocation table = memory.Allocate(kTableParagraphs);
  EXPECT_EQ(table.error, 0);
  // The program's block (code and data, then 1023 paragraphs of heap) ends where the table starts.
  EXPECT_EQ(table.segment, 4096 + 4096 + 1023);

  EXPECT_EQ(heap.Setmem(16), 16368);      // the table sits right behind the heap
  EXPECT_EQ(heap.Setmem(-16369), 16368);  // below nothing
  ASSERT_EQ(memory.Free(table.segment), 0);
  EXPECT_EQ(heap.Setmem(16), 16384);
}

TEST(FarHeapTest, AHeapThatDosCouldNotGiveDoesNotChange) {
  const MemoryLayout layout{.totalParagraphs = 8192};
  DosMemory memory(layout);
  FarHeap heap(memory, layout);
  EXPECT_EQ(heap.Setmem(0), 458752);
  EXPECT_EQ(heap.Setmem(-442384), 458752);
}

}  // namespace
}  // namespace tolvex::platform
