#include "channels/channel_record.h"

#include <algorithm>

namespace tolvex::channels {

std::string RecordName(std::string_view record) { return std::string(record.substr(0, NameLength(record))); }

std::string RecordOf(std::string_view name) {
  std::string record(name.substr(0, kNameBytes));
  record.resize(kRecordBytes, '\0');
  return record;
}

}  // namespace tolvex::channels
