#pragma once
// The channel table: per channel 0 to 6144 a 22-character entry in record store 1, file 1's record then
// file 2's (channel_record.h), loaded from the channel files and written back, only the changed records.
//
// Other programs may write the files meanwhile. The update takes each file's lock (the one flock(1) takes),
// checks that each name still leads to the file open, and reads back every record about to be written: one
// that another program changed, and that does not hold already what the operator wants, stops the update
// before anything is written to either file. After the last write the names are checked again.
//
// Every failure ends the run through one of the run's exits; nothing here returns an error. The run's
// result code (RunState::ECode) holds what the failing call reported, and CurrentElement the element
// of the last table operation, which the fatal line shows.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "channels/file_services.h"
#include "channels/record_store.h"
#include "channels/table_state.h"
#include "platform/pc/dos_memory.h"
#include "run/exits.h"
#include "run/run_state.h"

namespace tolvex::channels {

inline constexpr int kEntryBytes = 2 * kRecordBytes;
// The far heap that the program keeps for itself; the rest goes to the record store.
inline constexpr std::int32_t kKeptFarHeap = 16384;
// The far heap gives back this much more than the record store is asked for.
inline constexpr std::int32_t kReleasedBeyondTable = 16;
// The record store that holds the table.
inline constexpr std::int16_t kTableStore = 1;

// What the table was doing, kept current so that a failure can be told in words once the run is over.
// It leaves CurrentElement alone: the fatal line shows what it always showed.
struct TableOperation {
  enum class Stage : std::uint8_t {
    None,
    SizingMemory,  // sizing the far heap for the table
    Allocating,
    Filling,  // filling the table with empty entries
    Opening,
    Reading,
    Editing,    // the editor's fetches and stores
    Locking,    // taking the lock of each file the update writes
    Checking,   // that each name still leads to the file opened, before the update writes
    Comparing,  // reading back the records about to be written: has another program changed them?
    Writing,
    Rechecking,  // that each name still leads to the file written, after the last write
    Closing,     // flushing to the disk and closing
  };
  Stage stage = Stage::None;
  int file = 0;               // the channel file concerned, 1 or 2; 0 for none
  std::int32_t channel = -1;  // the channel concerned; -1 for none
};

// A record that another program changed in a file after it was loaded, where the update was to write.
struct ChangedByAnother {
  int file = 0;
  std::int32_t channel = 0;
  std::optional<std::string> now;  // its 11 bytes in the file now; none when the file no longer reaches it
};

// What the update tells while it waits for a file's lock that another program holds: `waiting`, with the
// file (1 or 2), before the wait, and `over` once the wait has ended, however it ended.
struct LockWaitNotice {
  std::function<void(int file)> waiting;
  std::function<void()> over;
};

class ChannelTable {
 public:
  ChannelTable(RecordStore& store, FileServices& files, platform::FarHeap& heap, run::RunState& run, TableState& state,
               run::Exits& exits);

  void AllocateChannelTable();
  void InitChannelTable();
  void OpenChannelFile(int file);
  void LoadChannelFile(int file);
  void UpdateChannelFiles();
  void CloseChannelFile(int file);
  // Frees the table and closes the channel files still open, as the run's end does; failures are ignored.
  void Release();

  // The entry of a channel, fetched from the table (which makes it the current element).
  std::string Entry(std::int16_t channel);
  // Stores a channel's entry (which makes it the current element).
  void SetEntry(std::int16_t channel, std::string entry);

  std::int16_t HighestChannel() const { return state_.HighestChannel; }
  std::int16_t CurrentElement() const { return state_.CurrentElement; }

  void TellLockWaits(LockWaitNotice notice) { lockWaitNotice_ = std::move(notice); }
  // How long the update waits for a lock that another program holds.
  int LockWait() const { return files_.LockWait(); }

  const TableOperation& Operation() const { return operation_; }
  // How many of a file's records the update has written.
  int RecordsWritten(int file) const { return written_[file == 1 ? 0 : 1]; }
  // Whether the two names of comparison mode opened one file.
  bool NamesOneFile() const { return namesOneFile_; }
  // The records another program changed, when the update gave up for them (channel by channel, file 1
  // first).
  const std::vector<ChangedByAnother>& ChangesByAnother() const { return changedByAnother_; }
  // Whether the update writes a file's record of a channel (known once the update has begun): a changed
  // record, unless it lies beyond the file's end and is to stay unassigned.
  bool Writes(int file, std::int32_t channel) const;
  // The piece at a file's end that the update took into a record by the records it wrote beyond it, all
  // of them or those before a write that failed.
  std::optional<EndPiece> PieceTakenIn(int file) const;

 private:
  std::int16_t& HandleOf(int file) { return file == 1 ? state_.FileHandle1 : state_.FileHandle2; }
  bool FileOpen(int file) const { return (file == 1 ? state_.FileHandle1 : state_.FileHandle2) != 0; }
  // CurrentElement -> WorkEntry, and back.
  void GetEntry();
  void PutEntry();
  void PositionAtRecord(int file, std::int32_t record);
  // A record read while loading: its name, if it has one, into the entry's half. Records are taken in turn,
  // gathered to be put in place in one store call (TakeGathered) before anything else happens.
  void TakeRecord(int file, std::int64_t r, std::size_t half, const char* bytes);

  void TakeGathered(std::size_t half);
  // The get, the half replaced and the put, for a record whose entry cannot take it in place.
  void TakeByGetAndPut(std::size_t half, const std::array<char, kRecordBytes>& record);
  void WriteRecord(int file, std::int32_t record, std::string_view half);
  // The channels whose record of a file the update writes, in ascending order; file 1's, then file 2's.
  using ToWrite = std::array<std::vector<std::int32_t>, 2>;
  std::vector<std::int32_t> ChannelsToWrite(int file) const;
  // Each file with changes locked, so that programs that keep to the lock wait while it is written.
  void LockFilesToWrite(const ToWrite& toWrite);
  // The wait for a lock that another program holds, with its notice.
  void WaitForLock(int file);
  // Each file with changes must still be the one its name leads to: before anything is written (the
  // first channel to be written is the element) and after the last write (the last one written is).
  void CheckFilesStillNamed(const ToWrite& toWrite, TableOperation::Stage stage);
  // Every record about to be written still holds what was loaded for it, or what is to be written; if
  // not, another program changed it, and nothing is written to either file.
  void CheckNoOtherWriter(const ToWrite& toWrite);
  // A file's length before the update writes it, when it is to be written and the system can tell.
  std::optional<std::uint64_t> LengthBeforeWriting(int file);
  // The channels of a file that the update has written so far.
  std::span<const std::int32_t> WrittenTo(int file) const;
  // The record of a file as it was loaded; none beyond the file's last whole record.
  std::optional<std::string> LoadedRecord(int file, std::int32_t channel);
  // A record that is not its name with zero bytes after it, kept as it was loaded.
  void KeepOddRecord(int file, std::int64_t record, const char* bytes);
  // The entry as the store holds it, without touching the run's state.
  std::string StoredEntry(std::int16_t channel);
  // The file whose records reach a channel: file 2 beyond file 1's last record in comparison mode.
  int FileReaching(std::int32_t channel) const;

  RecordStore& store_;
  FileServices& files_;
  platform::FarHeap& heap_;
  run::RunState& run_;
  TableState& state_;
  run::Exits& exits_;

  // Named records read and not yet taken, with the channel each is for.
  static constexpr std::size_t kGathered = 64;
  std::array<std::array<char, kRecordBytes>, kGathered> gatheredRecords_;
  std::array<RecordStore::ElementBytes, kGathered> gathered_;
  std::size_t gatheredCount_ = 0;

  TableOperation operation_;

  int written_[2] = {0, 0};
  std::int32_t lastRecordOfFile1_ = -1;  // known once file 2 is opened
  bool namesOneFile_ = false;
  // What was loaded, for telling another program's changes from the operator's: the entries as loaded of
  // the channels the editor stored (the others still hold theirs), the records that are more than their
  // names, and each file's count of whole records.
  std::map<std::int16_t, std::string> loadedEntries_;
  std::map<std::int32_t, std::string> oddRecords_[2];
  std::int64_t wholeRecords_[2] = {0, 0};
  std::vector<ChangedByAnother> changedByAnother_;
  // The update's records: those it writes, and those beyond a file's end that are to stay unassigned.
  ToWrite toWrite_;
  std::vector<ChangedByAnother> beyondTheEnd_;
  // Each file's length before the update wrote to it; none for a file it did not write, or whose records
  // went to another file that took its name.
  std::array<std::optional<std::uint64_t>, 2> lengthsBefore_;
  LockWaitNotice lockWaitNotice_;
};

}  // namespace tolvex::channels
