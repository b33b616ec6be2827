#include "channels/channel_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace tolvex::channels {
namespace {

// Channel numbers are 16-bit: a file with more records than that keeps the behaviour of one with 32,767.
std::int16_t ClampChannel(std::int64_t record) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(record, -1, std::numeric_limits<std::int16_t>::max()));
}

// "Insufficient disk space", as DOS would have reported it.
constexpr std::int16_t kDiskFull = DosErrorCode(platform::dos_error::DiskFull);
// "File not found": the name no longer leads to the file that is open.
constexpr std::int16_t kFileNotFound = DosErrorCode(platform::dos_error::FileNotFound);
// "Sharing violation": another program changed records the update was to write.
constexpr std::int16_t kSharingViolation = DosErrorCode(platform::dos_error::SharingViolation);
// "Lock violation": another program holds the file's lock.
constexpr std::int16_t kLockViolation = DosErrorCode(platform::dos_error::LockViolation);

// The 11 bytes of an entry's half, as the update writes them.
std::string HalfOf(std::string_view entry, int file) {
  std::string half(entry.substr(std::min<std::size_t>(entry.size(), file == 1 ? 0 : kRecordBytes), kRecordBytes));
  half.resize(kRecordBytes, '\0');
  return half;
}

// Whether bytes from..to of a record are all zero bytes.
bool ZeroFrom(const char* record, std::size_t from) {
  static constexpr char kZeros[kRecordBytes] = {};
  return std::memcmp(record + from, kZeros, kRecordBytes - from) == 0;
}

using Stage = TableOperation::Stage;

// The record as the table keeps it: its name with zero bytes after it to the record's end (the rule of
// NameLength), in `kept`; whether that differs from the record (bytes after the name, an end byte). Two
// words at a time: loading does this for every named record.
bool KeepName(const char* record, std::array<char, kRecordBytes>& kept) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t low = 0, high = 0;  // bytes 0 to 7, bytes 3 to 10
    std::memcpy(&low, record, sizeof low);
    std::memcpy(&high, record + 3, sizeof high);
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    const auto first = [](std::size_t bytes) { return bytes == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * bytes); };
    std::uint64_t keptLow = low, keptHigh = 0;
    // The lowest byte that is zero sets the lowest flag (the flags above it may be false ones).
    if (const std::uint64_t zero = (low - kOnes) & ~low & kHighs; zero != 0) {
      keptLow = low & first(static_cast<std::size_t>(std::countr_zero(zero)) / 8);
      keptHigh = keptLow >> 24;
    } else {
      // Eight bytes of name: the ninth and tenth may end it too.
      const std::size_t length = record[8] == '\0' ? 8 : record[9] == '\0' ? 9 : 10;
      keptHigh = high & first(length - 3);
    }
    std::memcpy(kept.data(), &keptLow, sizeof keptLow);
    std::memcpy(kept.data() + 3, &keptHigh, sizeof keptHigh);
    return keptLow != low || keptHigh != high;
  }
  std::memcpy(kept.data(), record, kRecordBytes);
  const std::size_t length = NameLength({kept.data(), kept.size()});
  std::memset(kept.data() + length, 0, kRecordBytes - length);
  return std::memcmp(kept.data(), record, kRecordBytes) != 0;
}

// How many bytes from the start are zero, when they end within the first `most`; `most` when they do not.
std::size_t ShortZeroRun(const char* bytes, std::size_t most) {
  std::size_t at = 0;
  for (; most - at >= 8; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, sizeof word);
    if (word != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return at + static_cast<std::size_t>(std::countr_zero(word)) / 8;
      break;
    }
  }
  while (at < most && bytes[at] == '\0') ++at;
  return at;
}

std::size_t UnassignedAhead(std::span<const char> records, std::size_t most) {
  // In groups of eight records that are all unassigned and not all zero bytes: a run of zero bytes is
  // left to the caller, which passes it over at once, holes included.
  constexpr std::size_t kGroup = 8 * kRecordBytes;
  std::size_t at = 0;
  while (records.size() - at >= kGroup && (at + kGroup) / kRecordBytes <= most) {
    const char* group = records.data() + at;
    char first = 0;
    for (std::size_t k = 0; k < kGroup; k += kRecordBytes) first = static_cast<char>(first | group[k]);
    if (first != 0) break;
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < kGroup; k += sizeof any) {
      std::uint64_t word = 0;
      std::memcpy(&word, group + k, sizeof word);
      any |= word;
    }
    if (any == 0) break;
    at += kGroup;
  }
  return at / kRecordBytes;
}

}  // namespace

ChannelTable::ChannelTable(RecordStore& store, FileServices& files, platform::FarHeap& heap, run::RunState& run,
                           TableState& state, run::Exits& exits)
    : store_(store), files_(files), heap_(heap), run_(run), state_(state), exits_(exits) {}

void ChannelTable::AllocateChannelTable() {
  operation_ = {Stage::SizingMemory};
  const auto S = static_cast<float>(heap_.Setmem(0));
  const auto T = static_cast<std::int32_t>(std::lround(S - static_cast<float>(kKeptFarHeap)));
  const auto N = static_cast<float>(heap_.Setmem(-(T + kReleasedBeyondTable)));
  if (S - static_cast<float>(T) - static_cast<float>(kReleasedBeyondTable) != N) {
    exits_.SetmemExit();
  }
  operation_ = {Stage::Allocating};
  // Marked before the allocation so that Shutdown frees whatever the store got.
  state_.TableStore = kTableStore;
  std::int32_t size = T;
  store_.StoreControl(StoreMode::Allocate, state_.TableStore, size, run_.TableCapacity, run_.ECode);
  if (run_.ECode != 0) exits_.ErrorReportExit();
  operation_ = {Stage::Filling};
}

void ChannelTable::InitChannelTable() {
  // PutEntry for elements 1 to TableCapacity in turn, in one call: the store ends as those puts leave it,
  // and the element reached is where the loop stops, at a failing put or one past the last.
  state_.CurrentElement = 1;
  if (run_.TableCapacity < 1) return;
  state_.WorkEntry.assign(kEntryBytes, '\0');
  if (std::cmp_greater(state_.WorkEntry.size(), state_.LongestEntry))
    state_.LongestEntry = static_cast<std::int16_t>(state_.WorkEntry.size());
  state_.CurrentElement =
      ClampChannel(store_.StorePutEach(state_.TableStore, 1, run_.TableCapacity, state_.WorkEntry, run_.ECode));
  if (run_.ECode != 0) exits_.ErrorReportExit();
}

void ChannelTable::OpenChannelFile(int file) {
  std::int16_t& handle = HandleOf(file);
  handle = 0;
  run_.ECode = 0;
  const std::string& name = file == 1 ? run_.typedName1 : run_.typedName2;
  operation_ = {Stage::Opening, file};
  if (file == 2) lastRecordOfFile1_ = state_.CurrentElement;
  files_.FileOpenClose(OpenMode::OpenExisting, name + '\0', Access::ReadWrite, kNoAttribute, handle, run_.ECode);
  if (run_.ECode > 0) exits_.ECodeErrorExit();
  if (file == 2) namesOneFile_ = files_.SameFile(state_.FileHandle1, state_.FileHandle2);
  // Loading follows; a failure of the store while loading names the element it had reached.
  operation_ = {Stage::Reading, file};
}

inline void ChannelTable::TakeRecord(int file, std::int64_t r, std::size_t half, const char* bytes) {
  if (gatheredCount_ == kGathered) [[unlikely]]
    TakeGathered(half);
  // The name goes into the entry's half with zeros after it, straight from the record; a record that held
  // more than that is kept as it was, for the update's comparison.
  std::array<char, kRecordBytes>& kept = gatheredRecords_[gatheredCount_];
  if (KeepName(bytes, kept)) [[unlikely]]
    KeepOddRecord(file, r, bytes);
  if (kept[0] == '\0') return;  // an unassigned record changes nothing
  gathered_[gatheredCount_++] = {ClampChannel(r), {kept.data(), kept.size()}};
}

void ChannelTable::LoadChannelFile(int file) {
  std::array<char, kRecordBytes> record;
  record.fill(' ');
  const std::size_t half = file == 1 ? 0 : kRecordBytes;
  const std::int16_t handle = HandleOf(file);
  // The first record whose end a 32-bit position no longer reaches: the file ends there for us.
  constexpr std::int64_t kUnreached = (std::numeric_limits<std::int32_t>::max() - kRecordBytes) / kRecordBytes + 1;
  bool moved = false;  // the file pointer stands elsewhere than at record r
  const std::int64_t capacity = run_.TableCapacity;
  for (std::int64_t r = 0;;) {
    // Every record read so far is in the table before the file is touched again (or the load ends).
    TakeGathered(half);
    std::int16_t count = kRecordBytes;
    if (r >= kUnreached) {
      count = 0;
    } else {
      PositionAtRecord(file, static_cast<std::int32_t>(r));
      // After record r - 1, read whole, the file pointer stands at record r: a transfer from where it
      // stands (position 0) reads what one from r * 11 reads, without moving the pointer first.
      const auto position = static_cast<std::int32_t>(moved ? RecordPosition(r) : 0);
      files_.FileTransfer(handle, TransferMode::Read, position, record, count, run_.ECode);
      if (run_.ECode > 0) exits_.ECodeErrorExit();
      moved = false;
    }
    if (count < kRecordBytes) {
      state_.CurrentElement = ClampChannel(r - 1);
      if (state_.CurrentElement > state_.HighestChannel) state_.HighestChannel = state_.CurrentElement;
      wholeRecords_[file == 1 ? 0 : 1] = r;
      return;
    }
    if (record[0] != '\0') TakeRecord(file, r, half, record.data());
    else if (!ZeroFrom(record.data(), 1)) KeepOddRecord(file, r, record.data());
    ++r;
    // The whole records that the file layer holds already are taken as those transfers would give them,
    // without a transfer each; a run of zero bytes (unassigned records, a hole of the file) is passed over
    // at once. The next transfer then moves to the first record after them.
    const std::span<const char> held = files_.Held(handle);
    const std::int64_t first = r;
    for (std::size_t at = 0; r < kUnreached && held.size() - at >= kRecordBytes;) {
      if (r > capacity) {
        // Past the table only a name matters (it ends the load); the unassigned records are counted, eight
        // at a time, whatever follows their zero byte.
        const std::size_t skipped = UnassignedAhead(held.subspan(at), static_cast<std::size_t>(kUnreached - r));
        r += static_cast<std::int64_t>(skipped);
        at += skipped * kRecordBytes;
        if (held.size() - at < kRecordBytes || r >= kUnreached) break;
      }
      if (held[at] != '\0') {
        TakeRecord(file, r, half, held.data() + at);
        ++r;
        at += kRecordBytes;
        continue;
      }
      if (!ZeroFrom(held.data() + at, 1)) KeepOddRecord(file, r, held.data() + at);
      if (held.size() - at >= 2 * kRecordBytes && held[at + kRecordBytes] != '\0') {
        ++r;  // unassigned, and the next record has a name
        at += kRecordBytes;
        continue;
      }
      // Unassigned: this record and every whole record of zero bytes after it. A short run is counted
      // here; one that reaches what is held may go on beyond it, which the file layer knows.
      constexpr std::size_t kShortRun = 64;
      const std::size_t near = std::min(held.size() - at, kShortRun);
      const std::size_t zeros = ShortZeroRun(held.data() + at, near);
      const std::uint64_t records =
          std::max<std::uint64_t>((zeros < near ? zeros : files_.ZerosAhead(handle, at)) / kRecordBytes, 1);
      const std::int64_t passed =
          static_cast<std::int64_t>(std::min<std::uint64_t>(records, static_cast<std::uint64_t>(kUnreached - r)));
      r += passed;
      at = static_cast<std::size_t>(
          std::min<std::uint64_t>(at + static_cast<std::uint64_t>(passed) * kRecordBytes, held.size()));
    }
    moved = r != first;
  }
}

void ChannelTable::TakeGathered(std::size_t half) {
  // An entry as long as the longest (the table's 22 characters) takes the half where it lies: what
  // GetEntry, the half replaced and PutEntry leave. Any other goes through them, in its turn.
  for (std::size_t done = 0; done < gatheredCount_;) {
    done += store_.StorePutInPlaceEach(state_.TableStore, static_cast<std::size_t>(state_.LongestEntry), half,
                                       std::span(gathered_).subspan(done, gatheredCount_ - done), run_.ECode);
    if (done == gatheredCount_) break;
    state_.CurrentElement = gathered_[done].element;
    TakeByGetAndPut(half, gatheredRecords_[done]);
    ++done;
  }
  if (gatheredCount_ > 0) state_.CurrentElement = gathered_[gatheredCount_ - 1].element;
  gatheredCount_ = 0;
}

void ChannelTable::TakeByGetAndPut(std::size_t half, const std::array<char, kRecordBytes>& record) {
  GetEntry();
  if (state_.WorkEntry.size() >= half + kRecordBytes) {
    std::memcpy(state_.WorkEntry.data() + half, record.data(), kRecordBytes);
  } else {
    // An entry shorter than its halves.
    state_.WorkEntry.replace(half, kRecordBytes, RecordOf({record.data(), NameLength({record.data(), record.size()})}));
  }
  PutEntry();
}

void ChannelTable::KeepOddRecord(int file, std::int64_t record, const char* bytes) {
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
  state_.WorkEntry.resize(static_cast<std::size_t>(state_.LongestEntry));
  std::int16_t length = 0;
  store_.StoreGet(length, state_.TableStore, state_.CurrentElement, state_.WorkEntry, run_.ECode);
  if (run_.ECode != 0) {
    state_.WorkEntry.assign(static_cast<std::size_t>(state_.LongestEntry), ' ');
    exits_.ErrorReportExit();
  }
}

void ChannelTable::PutEntry() {
  if (std::cmp_greater(state_.WorkEntry.size(), state_.LongestEntry))
    state_.LongestEntry = static_cast<std::int16_t>(state_.WorkEntry.size());
  store_.StorePut(state_.TableStore, state_.CurrentElement, state_.WorkEntry, run_.ECode);
  if (run_.ECode != 0) exits_.ErrorReportExit();
}

int ChannelTable::FileReaching(std::int32_t channel) const {
  return run_.CompareMode && channel > lastRecordOfFile1_ ? 2 : 1;
}

std::string ChannelTable::Entry(std::int16_t channel) {
  operation_ = {Stage::Editing, FileReaching(channel), channel};
  state_.CurrentElement = channel;
  GetEntry();
  return state_.WorkEntry;
}

std::string ChannelTable::StoredEntry(std::int16_t channel) {
  std::string entry(static_cast<std::size_t>(state_.LongestEntry), ' ');
  std::int16_t length = 0, code = 0;
  store_.StoreGet(length, state_.TableStore, channel, entry, code);
  return entry;
}

void ChannelTable::SetEntry(std::int16_t channel, std::string entry) {
  operation_ = {Stage::Editing, FileReaching(channel), channel};
  // The entry as loaded, before the first change: what the files held when they were read.
  if (!loadedEntries_.contains(channel)) loadedEntries_.emplace(channel, StoredEntry(channel));
  state_.CurrentElement = channel;
  state_.WorkEntry = std::move(entry);
  PutEntry();
}

void ChannelTable::UpdateChannelFiles() {
  if (run_.TableCapacity < 1) return;
  toWrite_ = {ChannelsToWrite(1), ChannelsToWrite(2)};
  LockFilesToWrite(toWrite_);
  CheckFilesStillNamed(toWrite_, Stage::Checking);
  CheckNoOtherWriter(toWrite_);
  // A record beyond a file's end reads as unassigned already: clearing it writes nothing, so the file does
  // not grow by zero bytes that nobody asked for.
  for (const ChangedByAnother& unneeded : beyondTheEnd_)
    std::erase(toWrite_[static_cast<std::size_t>(unneeded.file - 1)], unneeded.channel);
  lengthsBefore_ = {LengthBeforeWriting(1), LengthBeforeWriting(2)};
  const auto last = static_cast<std::size_t>(run_.TableCapacity);
  const run::ChangeFlagTable& changed = run_.ChangeFlags;
  for (std::size_t j = changed.NextSet(1); j <= last && j < changed.size(); j = changed.NextSet(j + 1)) {
    const auto record = static_cast<std::int32_t>(j);
    const bool one = Writes(1, record), two = Writes(2, record);
    if (!one && !two) continue;
    operation_ = {Stage::Writing, one ? 1 : 2, record};
    state_.CurrentElement = static_cast<std::int16_t>(j);
    GetEntry();
    if (one) WriteRecord(1, record, std::string_view(state_.WorkEntry).substr(0, kRecordBytes));
    if (two) WriteRecord(2, record, std::string_view(state_.WorkEntry).substr(kRecordBytes, kRecordBytes));
  }
  // Before anything says the files were updated.
  CheckFilesStillNamed(toWrite_, Stage::Rechecking);
}

bool ChannelTable::Writes(int file, std::int32_t channel) const {
  const std::vector<std::int32_t>& channels = toWrite_[static_cast<std::size_t>(file - 1)];
  return std::binary_search(channels.begin(), channels.end(), channel);
}

std::optional<std::uint64_t> ChannelTable::LengthBeforeWriting(int file) {
  if (toWrite_[static_cast<std::size_t>(file - 1)].empty()) return std::nullopt;
  return files_.Length(HandleOf(file));
}

std::span<const std::int32_t> ChannelTable::WrittenTo(int file) const {
  // Each file's records are written in ascending order: those written are the first of its list.
  const std::vector<std::int32_t>& channels = toWrite_[static_cast<std::size_t>(file - 1)];
  return std::span(channels).first(std::min(channels.size(), static_cast<std::size_t>(RecordsWritten(file))));
}

std::optional<EndPiece> ChannelTable::PieceTakenIn(int file) const {
  const auto f = static_cast<std::size_t>(file - 1);
  if (!lengthsBefore_[f]) return std::nullopt;
  if (!namesOneFile_) return channels::PieceTakenIn(*lengthsBefore_[f], WrittenTo(file));
  // One file under both names took the records of both columns: told once, as file 1's where it had any.
  if (file == 2 && lengthsBefore_[0]) return std::nullopt;
  const std::span<const std::int32_t> one = WrittenTo(1), two = WrittenTo(2);
  std::vector<std::int32_t> both;
  std::set_union(one.begin(), one.end(), two.begin(), two.end(), std::back_inserter(both));
  return channels::PieceTakenIn(*lengthsBefore_[f], both);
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
  // In the files' own order, not the command line's: another run may name the two the other way round.
  const bool secondFirst = FileOpen(1) && FileOpen(2) && files_.LocksBefore(HandleOf(2), HandleOf(1));
  for (const int file : secondFirst ? std::array{2, 1} : std::array{1, 2}) {
    const std::vector<std::int32_t>& channels = toWrite[static_cast<std::size_t>(file - 1)];
    if (channels.empty()) continue;
    operation_ = {Stage::Locking, file, channels.front()};
    files_.LockFile(HandleOf(file), 0, run_.ECode);
    if (run_.ECode == kLockViolation && files_.LockWait() > 0) WaitForLock(file);
    if (run_.ECode != 0) {
      state_.CurrentElement = static_cast<std::int16_t>(channels.front());  // the first channel to be written to it
      exits_.ECodeErrorExit();
    }
  }
}

void ChannelTable::WaitForLock(int file) {
  // The notice goes however the wait ends, a termination signal's unwinding included.
  struct Over {
    const LockWaitNotice& notice;
    ~Over() {
      if (notice.over) notice.over();
    }
  };
  if (lockWaitNotice_.waiting) lockWaitNotice_.waiting(file);
  const Over over{lockWaitNotice_};
  files_.LockFile(HandleOf(file), files_.LockWait(), run_.ECode);
}

void ChannelTable::CheckFilesStillNamed(const ToWrite& toWrite, Stage stage) {
  // Both files before any record, so that a replaced file 2 does not leave file 1 half updated.
  for (const int file : {1, 2}) {
    const std::vector<std::int32_t>& channels = toWrite[static_cast<std::size_t>(file - 1)];
    if (channels.empty() || files_.StillNamed(HandleOf(file))) continue;
    const std::int32_t channel = stage == Stage::Checking ? channels.front() : channels.back();
    operation_ = {stage, file, channel};
    state_.CurrentElement = static_cast<std::int16_t>(channel);
    // Its records went to the file the name led to before: nothing more is to be said of its end.
    lengthsBefore_[static_cast<std::size_t>(file - 1)].reset();
    if (namesOneFile_) lengthsBefore_ = {};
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
  beyondTheEnd_.clear();
  std::string bytes;
  for (const int file : {1, 2}) {
    const std::vector<std::int32_t>& channels = toWrite[static_cast<std::size_t>(file - 1)];
    // One read for each stretch of nearby records; the file is locked, so what it shows stays true.
    for (const ReadBackStretch& stretch : ReadBackStretches(channels)) {
      const std::int32_t from = channels[stretch.first];
      operation_ = {Stage::Comparing, file, from};
      state_.CurrentElement = static_cast<std::int16_t>(from);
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
        if (now && now == loaded) continue;
        state_.CurrentElement = static_cast<std::int16_t>(channels[k]);
        GetEntry();
        const std::string wanted = HalfOf(state_.WorkEntry, file);
        if (!now && HoldsAlready("", wanted)) beyondTheEnd_.push_back({file, channels[k], now});
        if (now == loaded || !ChangedInTheWay(loaded.value_or(""), now.value_or(""), wanted)) continue;
        changedByAnother_.push_back({file, channels[k], now});
      }
    }
  }
  if (changedByAnother_.empty()) return;
  const ChangedByAnother& first = changedByAnother_.front();
  operation_ = {Stage::Comparing, first.file, first.channel};
  state_.CurrentElement = static_cast<std::int16_t>(first.channel);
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
  if (state_.TableStore > 0) {
    std::int32_t size = 0;
    store_.StoreControl(StoreMode::Free, state_.TableStore, size, 0, run_.ECode);
    state_.TableStore = 0;
  }
  for (std::int16_t* handle : {&state_.FileHandle1, &state_.FileHandle2}) {
    if (*handle == 0) continue;
    std::int16_t ignored = 0;
    files_.CloseHandle(*handle, ignored);
    *handle = 0;
  }
}

}  // namespace tolvex::channels
