/*
 * Turns channel names into 11-byte records and back, and holds the rules a writer needs around
 * them: whether a record changed meanwhile, which records to read back together, and what becomes
 * of a partial record at the file's end. The functions share no state and touch no file; callers
 * pass in the bytes, lengths and channel lists. Only ChangedRecordWords keeps anything between
 * calls, gathering its text one Add at a time until Words is asked for.
 */
#include "channels/channel_record.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::channels {

std::string RecordName(std::string_view record) { return std::string(record.substr(0, NameLength(record))); }

std::string RecordOf(std::string_view name) {
  // Cutting at ten before padding keeps byte 10 zero even for a longer name.
  std::string record(name.substr(0, kNameBytes));
  record.resize(kRecordBytes, '\0');
  return record;
}

bool HoldsAlready(std::string_view there, std::string_view wanted) {
  return there.empty() ? wanted.find_first_not_of('\0') == std::string_view::npos : there == wanted;
}

bool ChangedInTheWay(std::string_view read, std::string_view now, std::string_view wanted) {
  return now != read && !HoldsAlready(now, wanted);
}

void ChangedRecordWords::Add(std::int32_t channel, std::string_view now) {
  // Counting goes on past the eighth record, because Words takes the number left unnamed from it:
  // eleven records end in ", and 3 more".
  if (count_++ >= kNamed) return;
  if (!named_.empty()) named_ += ", ";
  named_ += "channel " + std::to_string(channel);
  // Must come before the name test: an empty record also has a name length of 0 and would be
  // reported as unassigned.
  if (now.size() < kRecordBytes) {
    named_ += " is no longer in the file";
  } else if (NameLength(now) == 0) {
    named_ += " is now unassigned";
  } else {
    named_ += " now holds \"";
    for (const char c : now.substr(0, NameLength(now)))
      named_ += text::Utf8(text::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    named_ += "\"";
  }
}

std::string ChangedRecordWords::Words() const {
  return count_ > kNamed ? named_ + ", and " + std::to_string(count_ - kNamed) + " more" : named_;
}

std::optional<EndPiece> PieceTakenIn(std::uint64_t length, std::span<const std::int32_t> written) {
  // A length of 37 gives a piece of 4 bytes in channel 3. Writing channels 2 and 7 takes it in;
  // writing 3 and 7 replaces it, and writing only 2 never reaches it.
  const EndPiece piece{length % kRecordBytes, static_cast<std::int64_t>(length / kRecordBytes)};
  if (piece.bytes == 0 || written.empty() || written.back() <= piece.channel) return std::nullopt;
  if (std::binary_search(written.begin(), written.end(), piece.channel)) return std::nullopt;  // written over
  return piece;
}

std::string EndPieceWords(const EndPiece& piece) {
  return "the " + std::to_string(piece.bytes) + " bytes after its last record become part of channel " +
         std::to_string(piece.channel);
}

std::vector<ReadBackStretch> ReadBackStretches(std::span<const std::int32_t> channels) {
  // 1489 records; the read limit below is 5957 records, or 65,527 bytes. Channels 1, 1490 and 2980
  // give the stretches [0, 2) and [2, 3), as the second step is 1490.
  constexpr std::int32_t kGapRecords = 16 * 1024 / kRecordBytes;
  constexpr std::int32_t kRecordsPerRead = 0xFFFF / kRecordBytes;
  std::vector<ReadBackStretch> stretches;
  for (std::size_t first = 0; first < channels.size();) {
    std::size_t end = first + 1;
    while (end < channels.size() && channels[end] > channels[end - 1] &&
           channels[end] - channels[end - 1] <= kGapRecords && channels[end] - channels[first] < kRecordsPerRead)
      ++end;
    stretches.push_back({first, end});
    first = end;
  }
  return stretches;
}

std::size_t ReadBackBytes(std::span<const std::int32_t> channels, const ReadBackStretch& stretch) {
  return static_cast<std::size_t>(channels[stretch.end - 1] - channels[stretch.first] + 1) * kRecordBytes;
}

std::optional<NameFault> NameFaultOf(std::string_view name) {
  if (name.empty()) return NameFault::Empty;
  if (name.find('\0') != std::string_view::npos) return NameFault::ZeroByte;
  if (name.find(' ') != std::string_view::npos) return NameFault::Blank;
  if (name.size() > static_cast<std::size_t>(kNameBytes)) return NameFault::TooLong;
  return std::nullopt;
}

EncodedName EncodeName(std::u32string_view characters) {
  EncodedName out;
  if (characters.empty()) {
    out.fault = NameFault::Empty;
    return out;
  }
  // A fault of one character is named before the length, so that a long name with a bad character
  // is told about the character.
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    std::optional<NameFault> fault;
    std::optional<std::uint8_t> code;
    // A character that maps to code 0 is refused too, since that byte would end the name.
    if (c == U'\0') fault = NameFault::ZeroByte;
    else if (c == U' ') fault = NameFault::Blank;
    else if (code = text::UnicodeToCp437(c); !code || *code == 0) fault = NameFault::NotInCodePage;
    if (fault) {
      out.name.clear();
      out.fault = fault;
      out.at = i;
      return out;
    }
    out.name += static_cast<char>(*code);
  }
  if (out.name.size() > static_cast<std::size_t>(kNameBytes)) {
    out.fault = NameFault::TooLong;
    // Each character gave one byte, so this is the index of the first one that does not fit.
    out.at = kNameBytes;
    out.name.clear();
  }
  return out;
}

}  // namespace tolvex::channels
