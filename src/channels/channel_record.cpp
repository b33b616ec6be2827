#include "channels/channel_record.h"

#include <algorithm>

namespace tolvex::channels {

std::size_t NameLength(std::string_view record) {
  const std::string_view field = record.substr(0, std::min<std::size_t>(record.size(), kNameBytes));
  return std::min(field.size(), field.find('\0'));
}

std::string RecordName(std::string_view record) { return std::string(record.substr(0, NameLength(record))); }

std::string RecordOf(std::string_view name) {
  std::string record(name.substr(0, kNameBytes));
  record.resize(kRecordBytes, '\0');
  return record;
}

}  // namespace tolvex::channels
