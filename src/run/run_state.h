#pragma once
// What start-up establishes for the whole run: the command line, the change flags, the list attributes.
#include <cstdint>
#include <string>
#include <vector>

namespace tolvex::run {

struct RunState {
  std::int16_t TableCapacity = 6144;
  std::vector<std::int16_t> ChangeFlags;  // indices 0 to TableCapacity
  std::string ChannelNumberFormat = "#,###";

  std::uint8_t ListAttr = 0;
  std::uint8_t CursorAttr = 0;
  std::uint8_t DiffMarkAttr = 0;

  std::string FileName1, FileName2;
  bool CompareMode = false;
  std::string DisplayName1, DisplayName2;
  std::string FileStamp1, FileStamp2;
};

}  // namespace tolvex::run
