#pragma once
// The channel table: per channel 0 to 6144 a 22-character entry in record store 1, file 1's record then
// file 2's (channel_record.h), loaded from the channel files and written back, only the changed records.
#include <cstdint>
#include <string>

#include "channels/channel_record.h"
#include "channels/file_services.h"
#include "channels/record_store.h"
#include "run/exits.h"
#include "run/run_state.h"
#include "platform/pc/dos_memory.h"
#include "screen/console.h"

namespace tolvex::channels {

inline constexpr int kEntryBytes = 2 * kRecordBytes;
// The far heap that the program keeps for itself; the rest goes to the record store.
inline constexpr std::int32_t kKeptFarHeap = 16384;

class ChannelTable {
 public:
  ChannelTable(RecordStore& store, FileServices& files, platform::FarHeap& heap, screen::Console& console,
               run::RunState& run, run::Exits& exits, std::int16_t& ECode);

  std::int16_t TableStore = 0;
  std::int16_t CurrentElement = 0;
  std::string WorkEntry;
  std::int16_t LongestEntry = 0;
  std::int16_t HighestChannel = 0;
  std::int16_t FileHandle1 = 0;
  std::int16_t FileHandle2 = 0;

  // The run's one result code, which every file, store and number-field call writes.
  std::int16_t& ECode() { return ECode_; }

  void AllocateChannelTable();
  void InitChannelTable();
  void OpenChannelFile(int file);
  void LoadChannelFile(int file);
  void PositionAtRecord(int file, std::int32_t record);
  void GetEntry();
  void PutEntry();
  void UpdateChannelFiles();
  void CloseChannelFile(int file);

 private:
  std::int16_t& HandleOf(int file) { return file == 1 ? FileHandle1 : FileHandle2; }
  void WriteRecord(int file, std::int32_t record, std::string_view half);

  RecordStore& store_;
  FileServices& files_;
  platform::FarHeap& heap_;
  screen::Console& console_;
  run::RunState& run_;
  run::Exits& exits_;
  std::int16_t& ECode_;
};

}  // namespace tolvex::channels
