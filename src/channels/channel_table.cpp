#include "channels/channel_table.h"

#include <algorithm>
#include <array>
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
// DOS error 2 "file not found": the name no longer leads to the file that is open.
constexpr std::int16_t kFileNotFound = 256 + 2;
// DOS error 32 "sharing violation": another program changed records the update was to write.
constexpr std::int16_t kSharingViolation = 256 + 32;

// The 11 bytes of an entry's half, as the update writes them.
std::string HalfOf(std::string_view entry, int file) {
  std::string half(entry.substr(std::min<std::size_t>(entry.size(), file == 1 ? 0 : kRecordBytes), kRecordBytes));
  half.resize(kRecordBytes, '\0');
  return half;
}

using Stage = TableOperation::Stage;

}  // namespace

ChannelTable::ChannelTable(RecordStore& store, FileServices& files, platform::FarHeap& heap, run::RunState& run,
                           run::Exits& exits)
    : store_(store), files_(files), heap_(heap), run_(run), exits_(exits) {}

void ChannelTable::AllocateChannelTable() {
  operation_ = {Stage::SizingMemory};
  const auto S = static_cast<float>(heap_.Setmem(0));
  const auto T = static_cast<std::int32_t>(std::lround(S - static_cast<float>(kKeptFarHeap)));
  const auto N = static_cast<float>(heap_.Setmem(-(T + 16)));
  if (S - static_cast<float>(T) - 16.0f != N) {
    exits_.SetmemExit();
  }
  operation_ = {Stage::Allocating};
  // Marked before the allocation so that Shutdown frees whatever the store got.
  TableStore_ = kTableStore;
  std::int32_t size = T;
  store_.StoreControl(StoreMode::Allocate, TableStore_, size, run_.TableCapacity, run_.ECode);
  if (run_.ECode != 0) exits_.ErrorReportExit();
  operation_ = {Stage::Filling};
}

void ChannelTable::InitChannelTable() {
  // PutEntry for elements 1 to TableCapacity in turn, in one call: the store ends as those puts leave it,
  // and the element reached is where the loop stops, at a failing put or one past the last.
  CurrentElement_ = 1;
  if (run_.TableCapacity < 1) return;
  WorkEntry_.assign(kEntryBytes, '\0');
  if (std::cmp_greater(WorkEntry_.size(), LongestEntry_)) LongestEntry_ = static_cast<std::int16_t>(WorkEntry_.size());
  CurrentElement_ = ClampChannel(store_.StorePutEach(TableStore_, 1, run_.TableCapacity, WorkEntry_, run_.ECode));
  if (run_.ECode != 0) exits_.ErrorReportExit();
}

void ChannelTable::OpenChannelFile(int file) {
  std::int16_t& handle = HandleOf(file);
  handle = 0;
  run_.ECode = 0;
  const std::string& name = file == 1 ? run_.FileName1 : run_.FileName2;
  operation_ = {Stage::Opening, file};
  if (file == 2) lastRecordOfFile1_ = CurrentElement_;
  files_.FileOpenClose(OpenMode::OpenExisting, name + '\0', Access::ReadWrite, kNoAttribute, handle, run_.ECode);
  if (run_.ECode > 0) exits_.ECodeErrorExit();
  if (file == 2) namesOneFile_ = files_.SameFile(FileHandle1_, FileHandle2_);
  // Loading follows; a failure of the store while loading names the element it had reached.
  operation_ = {Stage::Reading, file};
}

void ChannelTable::LoadChannelFile(int file) {
  std::array<char, kRecordBytes> record;
  record.fill(' ');
  const std::size_t half = file == 1 ? 0 : kRecordBytes;
  for (std::int64_t r = 0;; ++r) {
    const std::int64_t position = RecordPosition(r);
    std::int16_t count = kRecordBytes;
    if (position + kRecordBytes > std::numeric_limits<std::int32_t>::max()) {
      count = 0;  // beyond what a 32-bit position reaches: the file ends here for us
    } else {
      PositionAtRecord(file, static_cast<std::int32_t>(r));
      // After record r - 1, read whole, the file pointer stands at record r: a transfer from where it
      // stands (position 0) reads what one from r * 11 reads, without moving the pointer first.
      files_.FileTransfer(HandleOf(file), TransferMode::Read, 0, record, count, run_.ECode);
      if (run_.ECode > 0) exits_.ECodeErrorExit();
    }
    if (count < kRecordBytes) {
      CurrentElement_ = ClampChannel(r - 1);
      if (CurrentElement_ > HighestChannel_) HighestChannel_ = CurrentElement_;
      wholeRecords_[file == 1 ? 0 : 1] = r;
      return;
    }
    // The name goes into the entry's half with zeros after it, straight from the record.
    const std::size_t length = NameLength({record.data(), record.size()});
    KeepOddRecord(file, r, record.data(), length);
    if (length > 0) {
      CurrentElement_ = ClampChannel(r);
      GetEntry();
      if (WorkEntry_.size() >= half + kRecordBytes) {
        char* const into = WorkEntry_.data() + half;
        std::memcpy(into, record.data(), length);
        std::memset(into + length, 0, kRecordBytes - length);
      } else {
        // An entry shorter than its halves.
        WorkEntry_.replace(half, kRecordBytes, RecordOf({record.data(), length}));
      }
      PutEntry();
    }
  }
}

void ChannelTable::KeepOddRecord(int file, std::int64_t record, const char* bytes, std::size_t nameLength) {
  static constexpr char kZeros[kRecordBytes] = {};
  if (std::memcmp(bytes + nameLength, kZeros, kRecordBytes - nameLength) == 0) return;
  if (record > run_.TableCapacity) return;  // never written back
  oddRecords_[file == 1 ? 0 : 1].emplace(static_cast<std::int32_t>(record), std::string(bytes, kRecordBytes));
}

void ChannelTable::PositionAtRecord(int file, std::int32_t record) {
  // A transfer moves to any other position itself; position 0 it leaves alone, so rewind for it.
  if (RecordPosition(record) != 0) return;
  std::int32_t size = 0;
  files_.FileSizeRewind(HandleOf(file), size, run_.ECode);
  if (run_.ECode != 0) exits_.ECodeErrorExit();
}

void ChannelTable::GetEntry() {
  // LongestEntry blanks, and the stored entry over them: the store writes every character of a string it
  // gets into (the value, blanks after it), so only the length needs setting first.
  WorkEntry_.resize(static_cast<std::size_t>(LongestEntry_));
  std::int16_t length = 0;
  store_.StoreGet(length, TableStore_, CurrentElement_, WorkEntry_, run_.ECode);
  if (run_.ECode != 0) {
    WorkEntry_.assign(static_cast<std::size_t>(LongestEntry_), ' ');
    exits_.ErrorReportExit();
  }
}

void ChannelTable::PutEntry() {
  if (std::cmp_greater(WorkEntry_.size(), LongestEntry_)) LongestEntry_ = static_cast<std::int16_t>(WorkEntry_.size());
  store_.StorePut(TableStore_, CurrentElement_, WorkEntry_, run_.ECode);
  if (run_.ECode != 0) exits_.ErrorReportExit();
}

int ChannelTable::FileReaching(std::int32_t channel) const {
  return run_.CompareMode && channel > lastRecordOfFile1_ ? 2 : 1;
}

std::string ChannelTable::Entry(std::int16_t channel) {
  operation_ = {Stage::Editing, FileReaching(channel), channel};
  CurrentElement_ = channel;
  GetEntry();
  return WorkEntry_;
}

void ChannelTable::SetEntry(std::int16_t channel, std::string entry) {
  operation_ = {Stage::Editing, FileReaching(channel), channel};
  // The entry as loaded, before the first change: what the files held when they were read.
  if (!loadedEntries_.contains(channel)) loadedEntries_.emplace(channel, StoredEntry(channel));
  CurrentElement_ = channel;
  WorkEntry_ = std::move(entry);
  PutEntry();
}

std::string ChannelTable::StoredEntry(std::int16_t channel) {
  std::string entry(static_cast<std::size_t>(LongestEntry_), ' ');
  std::int16_t length = 0, code = 0;
  store_.StoreGet(length, TableStore_, channel, entry, code);
  return entry;
}

void ChannelTable::UpdateChannelFiles() {
  if (run_.TableCapacity < 1) return;
  const ToWrite toWrite = {ChannelsToWrite(1), ChannelsToWrite(2)};
  LockFilesToWrite(toWrite);
  CheckFilesStillNamed(toWrite, Stage::Checking);
  CheckNoOtherWriter(toWrite);
  const auto last = static_cast<std::size_t>(run_.TableCapacity);
  const run::ChangeFlagTable& changed = run_.ChangeFlags;
  for (std::size_t j = changed.NextSet(1); j <= last && j < changed.size(); j = changed.NextSet(j + 1)) {
    const std::int16_t flags = changed[j];
    operation_ = {Stage::Writing, (flags & 1) != 0 ? 1 : 2, static_cast<int>(j)};
    CurrentElement_ = static_cast<std::int16_t>(j);
    GetEntry();
    const auto record = static_cast<std::int32_t>(j);
    if (flags & 1) WriteRecord(1, record, std::string_view(WorkEntry_).substr(0, kRecordBytes));
    if (flags & 2) WriteRecord(2, record, std::string_view(WorkEntry_).substr(kRecordBytes, kRecordBytes));
  }
  // Before anything says the files were updated.
  CheckFilesStillNamed(toWrite, Stage::Rechecking);
}

std::vector<std::int32_t> ChannelTable::ChannelsToWrite(int file) const {
  std::vector<std::int32_t> channels;
  if (!FileOpen(file)) return channels;
  const auto last = static_cast<std::size_t>(run_.TableCapacity);
  const run::ChangeFlagTable& changed = run_.ChangeFlags;
  for (std::size_t j = changed.NextSet(1); j <= last && j < changed.size(); j = changed.NextSet(j + 1))
    if ((changed[j] & file) != 0) channels.push_back(static_cast<std::int32_t>(j));
  return channels;
}

void ChannelTable::LockFilesToWrite(const ToWrite& toWrite) {
  for (const int file : {1, 2}) {
    const std::vector<std::int32_t>& channels = toWrite[static_cast<std::size_t>(file - 1)];
    if (channels.empty()) continue;
    operation_ = {Stage::Locking, file, channels.front()};
    files_.LockFile(HandleOf(file), run_.ECode);
    if (run_.ECode != 0) {
      CurrentElement_ = static_cast<std::int16_t>(channels.front());  // the first channel to be written to it
      exits_.ECodeErrorExit();
    }
  }
}

void ChannelTable::CheckFilesStillNamed(const ToWrite& toWrite, Stage stage) {
  // Both files before any record, so that a replaced file 2 does not leave file 1 half updated.
  for (const int file : {1, 2}) {
    const std::vector<std::int32_t>& channels = toWrite[static_cast<std::size_t>(file - 1)];
    if (channels.empty() || files_.StillNamed(HandleOf(file))) continue;
    const std::int32_t channel = stage == Stage::Checking ? channels.front() : channels.back();
    operation_ = {stage, file, channel};
    CurrentElement_ = static_cast<std::int16_t>(channel);
    run_.ECode = kFileNotFound;
    exits_.ECodeErrorExit();
  }
}

std::optional<std::string> ChannelTable::LoadedRecord(int file, std::int32_t channel) {
  const int f = file == 1 ? 0 : 1;
  if (channel >= wholeRecords_[f]) return std::nullopt;
  if (const auto odd = oddRecords_[f].find(channel); odd != oddRecords_[f].end()) return odd->second;
  const auto loaded = loadedEntries_.find(static_cast<std::int16_t>(channel));
  return HalfOf(loaded != loadedEntries_.end() ? loaded->second : StoredEntry(static_cast<std::int16_t>(channel)),
                file);
}

void ChannelTable::CheckNoOtherWriter(const ToWrite& toWrite) {
  changedByAnother_.clear();
  std::string bytes;
  for (const int file : {1, 2}) {
    const std::vector<std::int32_t>& channels = toWrite[static_cast<std::size_t>(file - 1)];
    // One read for each stretch of nearby records; the file is locked, so what it shows stays true.
    for (const ReadBackStretch& stretch : ReadBackStretches(channels)) {
      const std::int32_t from = channels[stretch.first];
      operation_ = {Stage::Comparing, file, from};
      CurrentElement_ = static_cast<std::int16_t>(from);
      bytes.assign(ReadBackBytes(channels, stretch), '\0');
      auto count = static_cast<std::int16_t>(bytes.size());
      files_.FileTransfer(HandleOf(file), TransferMode::Read, static_cast<std::int32_t>(RecordPosition(from)), bytes,
                          count, run_.ECode);
      if (run_.ECode > 0) exits_.ECodeErrorExit();
      const auto got = static_cast<std::size_t>(static_cast<std::uint16_t>(count));
      for (std::size_t k = stretch.first; k < stretch.end; ++k) {
        const auto at = static_cast<std::size_t>(channels[k] - from) * kRecordBytes;
        std::optional<std::string> now;
        if (got >= at + kRecordBytes) now = bytes.substr(at, kRecordBytes);
        const std::optional<std::string> loaded = LoadedRecord(file, channels[k]);
        if (now == loaded) continue;
        CurrentElement_ = static_cast<std::int16_t>(channels[k]);
        GetEntry();
        // It holds already what the operator wants; beyond the file's end a channel is unassigned.
        const std::string wanted = HalfOf(WorkEntry_, file);
        if (now == wanted || (!now && wanted.find_first_not_of('\0') == std::string::npos)) continue;
        changedByAnother_.push_back({file, channels[k], now});
      }
    }
  }
  if (changedByAnother_.empty()) return;
  const ChangedByAnother& first = changedByAnother_.front();
  operation_ = {Stage::Comparing, first.file, first.channel};
  CurrentElement_ = static_cast<std::int16_t>(first.channel);
  run_.ECode = kSharingViolation;
  exits_.ECodeErrorExit();
}

void ChannelTable::WriteRecord(int file, std::int32_t record, std::string_view half) {
  operation_ = {Stage::Writing, file, record};
  PositionAtRecord(file, record);
  std::string bytes(half);
  bytes.resize(kRecordBytes, '\0');
  std::int16_t count = kRecordBytes;
  files_.FileTransfer(HandleOf(file), TransferMode::Write, static_cast<std::int32_t>(RecordPosition(record)), bytes,
                      count, run_.ECode);
  if (run_.ECode != 0) exits_.ECodeErrorExit();
  // A record the disk took only in part is a failure, never a success to report as updated.
  if (count < kRecordBytes) {
    run_.ECode = kDiskFull;
    exits_.ECodeErrorExit();
  }
  ++written_[file == 1 ? 0 : 1];
}

void ChannelTable::CloseChannelFile(int file) {
  std::int16_t& handle = HandleOf(file);
  if (handle == 0) return;
  operation_ = {Stage::Closing, file};
  files_.FileOpenClose(OpenMode::Open, "", Access::ReadWrite, kNoAttribute, handle, run_.ECode);
  handle = 0;  // closed either way, so Shutdown does not close it again
  if (run_.ECode != 0) exits_.ECodeErrorExit();
}

void ChannelTable::Release() {
  if (TableStore_ > 0) {
    std::int32_t size = 0;
    store_.StoreControl(StoreMode::Free, TableStore_, size, 0, run_.ECode);
    TableStore_ = 0;
  }
  for (std::int16_t* handle : {&FileHandle1_, &FileHandle2_}) {
    if (*handle == 0) continue;
    std::int16_t ignored = 0;
    files_.CloseHandle(*handle, ignored);
    *handle = 0;
  }
}

}  // namespace tolvex::channels
