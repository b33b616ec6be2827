#pragma once
// What a run shares across its floors: what start-up establishes (the command line, the list attributes,
// the change flags), and the run's one result code.
#include <cstdint>
#include <string>
#include <vector>

#include "run/change_flags.h"

namespace tolvex::run {

// Start-up establishes each of these once; until then they are empty.
struct RunState {
  std::int16_t TableCapacity = 0;
  ChangeFlagTable ChangeFlags;      // indices 0 to TableCapacity
  std::string channelNumberFormat;  // the picture of the editor's channel numbers

  std::uint8_t ListAttr = 0;
  std::uint8_t CursorAttr = 0;
  std::uint8_t DiffMarkAttr = 0;

  std::string FileName1, FileName2;
  // The names as the operator typed them, which the files are found and opened by: upper-cased as
  // FileName1 and FileName2 are, but of names that differ only in case the one typed.
  std::string typedName1, typedName2;
  bool CompareMode = false;
  std::string DisplayName1, DisplayName2;
  std::string FileStamp1, FileStamp2;

  // The last argument of every file-service, record-store and number-field call, 0 on success: what the
  // fatal line shows after "ECode error:".
  std::int16_t ECode = 0;
};

}  // namespace tolvex::run
