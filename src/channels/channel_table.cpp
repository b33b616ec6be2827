#include "channels/channel_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace tolvex::channels {
namespace {

// Channel numbers are 16-bit: a file with more records than that keeps the behaviour of one with 32,767.
std::int16_t ClampChannel(std::int64_t record) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(record, -1, std::numeric_limits<std::int16_t>::max()));
}

// DOS error 39 "insufficient disk space", as DOS would have reported it.
constexpr std::int16_t kDiskFull = 256 + 39;

}  // namespace

ChannelTable::ChannelTable(RecordStore& store, FileServices& files, platform::FarHeap& heap,
                           screen::Console& console, run::RunState& run, run::Exits& exits,
                           std::int16_t& ECode)
    : store_(store), files_(files), heap_(heap), console_(console), run_(run), exits_(exits), ECode_(ECode) {}

void ChannelTable::AllocateChannelTable() {
  const auto S = static_cast<float>(heap_.Setmem(0));
  const auto T = static_cast<std::int32_t>(std::lround(S - static_cast<float>(kKeptFarHeap)));
  const auto N = static_cast<float>(heap_.Setmem(-(T + 16)));
  if (S - static_cast<float>(T) - 16.0f != N) {
    console_.Locate(22, 30);
    console_.Print("Unable to use Setmem", true);
    exits_.Shutdown();
  }
  // Marked before the allocation so that Shutdown frees whatever the store got.
  TableStore = 1;
  std::int32_t size = T;
  store_.StoreControl(1, TableStore, size, run_.TableCapacity, ECode_);
  if (ECode_ != 0) exits_.ErrorReportExit();
}

void ChannelTable::InitChannelTable() {
  for (CurrentElement = 1; CurrentElement <= run_.TableCapacity; ++CurrentElement) {
    WorkEntry.assign(kEntryBytes, '\0');
    PutEntry();
  }
}

void ChannelTable::OpenChannelFile(int file) {
  std::int16_t& handle = HandleOf(file);
  handle = 0;
  ECode_ = 0;
  const std::string& name = file == 1 ? run_.FileName1 : run_.FileName2;
  files_.FileOpenClose(2, name + '\0', 2, 0, handle, ECode_);
  if (ECode_ > 0) exits_.ECodeErrorExit();
}

void ChannelTable::LoadChannelFile(int file) {
  std::string record(kRecordBytes, ' ');
  const std::size_t half = file == 1 ? 0 : kRecordBytes;
  for (std::int64_t r = 0;; ++r) {
    const std::int64_t position = r * kRecordBytes;
    std::int16_t count = kRecordBytes;
    if (position + kRecordBytes > std::numeric_limits<std::int32_t>::max()) {
      count = 0;  // beyond what a 32-bit position reaches: the file ends here for us
    } else {
      PositionAtRecord(file, static_cast<std::int32_t>(r));
      files_.FileTransfer(HandleOf(file), 0, static_cast<std::int32_t>(position), record, count, ECode_);
      if (ECode_ > 0) exits_.ECodeErrorExit();
    }
    if (count < kRecordBytes) {
      CurrentElement = ClampChannel(r - 1);
      if (CurrentElement > HighestChannel) HighestChannel = CurrentElement;
      return;
    }
    // The name goes into the entry's half with zeros after it, straight from the record.
    const std::size_t length = NameLength(record);
    if (length > 0) {
      CurrentElement = ClampChannel(r);
      GetEntry();
      if (WorkEntry.size() >= half + kRecordBytes) {
        char* const into = WorkEntry.data() + half;
        std::memcpy(into, record.data(), length);
        std::memset(into + length, 0, kRecordBytes - length);
      } else {
        const std::string name(record.data(), length);  // an entry shorter than its halves
        WorkEntry.replace(half, kRecordBytes, name + std::string(kRecordBytes - length, '\0'));
      }
      PutEntry();
    }
  }
}

void ChannelTable::PositionAtRecord(int file, std::int32_t record) {
  // A transfer moves to any other position itself; position 0 it leaves alone, so rewind for it.
  if (std::int64_t{record} * kRecordBytes != 0) return;
  std::int32_t size = 0;
  files_.FileSizeRewind(HandleOf(file), size, ECode_);
  if (ECode_ != 0) exits_.ECodeErrorExit();
}

void ChannelTable::GetEntry() {
  WorkEntry.assign(static_cast<std::size_t>(LongestEntry), ' ');
  std::int16_t length = 0;
  store_.StoreGet(length, TableStore, CurrentElement, WorkEntry, ECode_);
  if (ECode_ != 0) exits_.ErrorReportExit();
}

void ChannelTable::PutEntry() {
  if (std::cmp_greater(WorkEntry.size(), LongestEntry)) LongestEntry = static_cast<std::int16_t>(WorkEntry.size());
  store_.StorePut(TableStore, CurrentElement, WorkEntry, ECode_);
  if (ECode_ != 0) exits_.ErrorReportExit();
}

void ChannelTable::UpdateChannelFiles() {
  for (int j = 1; j <= run_.TableCapacity; ++j) {
    const std::int16_t flags = run_.ChangeFlags[static_cast<std::size_t>(j)];
    if (flags == 0) continue;
    CurrentElement = static_cast<std::int16_t>(j);
    GetEntry();
    if (flags & 1) WriteRecord(1, j, std::string_view(WorkEntry).substr(0, kRecordBytes));
    if (flags & 2) WriteRecord(2, j, std::string_view(WorkEntry).substr(kRecordBytes, kRecordBytes));
  }
}

void ChannelTable::WriteRecord(int file, std::int32_t record, std::string_view half) {
  PositionAtRecord(file, record);
  std::string bytes(half);
  bytes.resize(kRecordBytes, '\0');
  std::int16_t count = kRecordBytes;
  files_.FileTransfer(HandleOf(file), 1, record * kRecordBytes, bytes, count, ECode_);
  if (ECode_ != 0) exits_.ECodeErrorExit();
  // A record the disk took only in part is a failure, never a success to report as updated.
  if (count < kRecordBytes) {
    ECode_ = kDiskFull;
    exits_.ECodeErrorExit();
  }
}

void ChannelTable::CloseChannelFile(int file) {
  std::int16_t& handle = HandleOf(file);
  if (handle == 0) return;
  files_.FileOpenClose(0, "", 2, 0, handle, ECode_);
  handle = 0;  // closed either way, so Shutdown does not close it again
  if (ECode_ != 0) exits_.ECodeErrorExit();
}

}  // namespace tolvex::channels
