#pragma once
// The CHANNELS.NME record, the one place that knows it. A file is a headerless array of 11-byte records,
// record k at byte k * 11 belonging to channel k; a final piece of fewer than 11 bytes is no record. Bytes 0
// to 9 hold the name: the bytes before the first zero among them, all ten when there is none (so the
// editor's own 10-character names read back as names); a zero in byte 0 leaves the channel unassigned.
// Byte 10 is the end byte, written as zero. Nothing is converted: names are code page 437 bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex::channels {

inline constexpr int kRecordBytes = 11;
inline constexpr int kNameBytes = 10;

// Where record k starts.
constexpr std::int64_t RecordPosition(std::int64_t record) { return record * kRecordBytes; }

// How many bytes of the record are its name. Inline: loading asks it of every record.
constexpr std::size_t NameLength(std::string_view record) {
  const std::size_t field = record.size() < kNameBytes ? record.size() : kNameBytes;
  std::size_t length = 0;
  while (length < field && record[length] != '\0') ++length;
  return length;
}
// The name a record holds.
std::string RecordName(std::string_view record);
// The record of a name: its first 10 bytes, then zero bytes to 11.
std::string RecordOf(std::string_view name);

}  // namespace tolvex::channels
