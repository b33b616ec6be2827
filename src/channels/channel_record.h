#pragma once
// The CHANNELS.NME record, the one place that knows it. A file is a headerless array of 11-byte records,
// record k at byte k * 11 belonging to channel k; a final piece of fewer than 11 bytes is no record. Bytes 0
// to 9 hold the name: the bytes before the first zero among them, all ten when there is none (so the
// editor's own 10-character names read back as names); a zero in byte 0 leaves the channel unassigned.
// Byte 10 is the end byte, written as zero. Nothing is converted: names are code page 437 bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::channels {

inline constexpr int kRecordBytes = 11;
inline constexpr int kNameBytes = 10;
// The channels the editor works on are 1 to 6144; channel 0's record is read but never shown or written.
inline constexpr int kLastChannel = 6144;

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

// Whether a record as a file holds it (`there`, empty beyond the file's end) is already `wanted`: beyond the
// end a channel is unassigned, as a record of zero bytes says too.
bool HoldsAlready(std::string_view there, std::string_view wanted);
// Whether another program's change stands in the way of writing `wanted`: the record as it stands `now` is
// neither what was read before (`read`; both empty beyond the file's end) nor already what is wanted.
bool ChangedInTheWay(std::string_view read, std::string_view now, std::string_view wanted);

// How a record (or a name) comes out when two sides changed it apart from a common base: the side that is
// kept stands where the other side made no change or the same one; where only the kept side is as the
// base had it, the other side's change is taken; where both changed it differently, that is a conflict.
// The writers' check above is this rule's last case, asked of each record that is to be written.
enum class ThreeWay { Stands, TakesOther, Conflict };
constexpr ThreeWay MergeOf(std::string_view base, std::string_view kept, std::string_view other) {
  if (other == kept || other == base) return ThreeWay::Stands;
  return kept == base ? ThreeWay::TakesOther : ThreeWay::Conflict;
}

// The records another program changed, in the words both programs report them with: "channel 3 now holds
// "BYNME", channel 9 is now unassigned, channel 12 is no longer in the file", the first eight by name and
// then how many more. A record as it stands now has fewer than 11 bytes where the file no longer reaches.
class ChangedRecordWords {
 public:
  void Add(std::int32_t channel, std::string_view now);
  bool Empty() const { return count_ == 0; }
  std::string Words() const;

 private:
  static constexpr int kNamed = 8;
  std::string named_;
  int count_ = 0;
};

// The piece of fewer than 11 bytes at the end of a file that records written beyond it take into a record:
// the bytes between the old end and the first new record become zero bytes, so the record that the piece
// begins may read as a name nobody wrote.
struct EndPiece {
  std::uint64_t bytes = 0;
  std::int64_t channel = 0;  // the record it becomes part of
};
// The piece of a file of `length` bytes, when records written at these channels (ascending) take it in:
// one of them lies beyond it, and none over it.
std::optional<EndPiece> PieceTakenIn(std::uint64_t length, std::span<const std::int32_t> written);
// The words both programs say it with: "the 4 bytes after its last record become part of channel 3".
std::string EndPieceWords(const EndPiece& piece);

// What both programs say, after the file's name, when a name no longer leads to the file they wrote: the
// records went to the file it named before.
inline constexpr std::string_view kReplacedWhileWrittenWords =
    "was replaced or deleted by another program while the changes were written: they went to the file it "
    "named before, not to the one it names now";

// The stretches of records that a writer reads back in one read each, before it writes records at these
// channels (ascending): neighbouring channels, and channels whose records lie less than 16 KB apart (reading
// the records between costs less than another read), as far as one transfer of 65,535 bytes reaches. Each
// stretch is a range [first, end) of indices into `channels`.
struct ReadBackStretch {
  std::size_t first = 0, end = 0;
};
std::vector<ReadBackStretch> ReadBackStretches(std::span<const std::int32_t> channels);
// The bytes a stretch's read takes, from the record of its first channel to that of its last.
std::size_t ReadBackBytes(std::span<const std::int32_t> channels, const ReadBackStretch& stretch);

// The rule for a name that is written: 1 to 10 code page 437 characters, none of them the blank
// (character 32) or a zero byte, which would end the name early. Every other character is taken as it is.
enum class NameFault { Empty, TooLong, Blank, ZeroByte, NotInCodePage };
std::optional<NameFault> NameFaultOf(std::string_view name);

// A name given as Unicode characters, in code page 437 (the look-alikes the PC's keyboard takes included):
// the name's bytes, or the first fault and the index of the character at fault.
struct EncodedName {
  std::string name;
  std::optional<NameFault> fault;
  std::size_t at = 0;
};
EncodedName EncodeName(std::u32string_view characters);

}  // namespace tolvex::channels
