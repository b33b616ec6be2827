#pragma once
// What the channel table keeps for the whole run: the record store that holds it, the element of the last
// table operation (the one the ECode line shows), the entry between a get and a put, the longest entry
// stored, the highest channel a loaded file has a record for, and the handles of the open channel files
// (0 when the file is not open). ChannelTable works on one instance that its owner makes.
#include <cstdint>
#include <string>

namespace tolvex::channels {

struct TableState {
  std::int16_t TableStore = 0;  // 0 until the table's allocation is asked for
  std::int16_t CurrentElement = 0;
  std::string WorkEntry;
  std::int16_t LongestEntry = 0;
  std::int16_t HighestChannel = 0;
  std::int16_t FileHandle1 = 0;
  std::int16_t FileHandle2 = 0;
};

}  // namespace tolvex::channels
