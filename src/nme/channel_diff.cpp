/*
 * Compares two channel files in three steps that complement one another: by channel name, byte for
 * byte beyond the table, and by what a name comparison leaves out. The name test is shared, so a
 * record pair goes either to the list of differing channels or to the words about hidden
 * differences. The comparison beyond the table reads the files again through their channel file
 * objects, and its outcome can be handed on as `beyond`.
 */
#include "nme/channel_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "channels/channel_record.h"

namespace tolvex::nme {

namespace {

bool SameName(std::string_view one, std::string_view two) {
  // The same ten bytes hold the same name, whatever they are: most channels of two lists are decided so.
  if (one.size() >= channels::kNameBytes && two.size() >= channels::kNameBytes &&
      std::memcmp(one.data(), two.data(), channels::kNameBytes) == 0)
    return true;
  return NameIn(one) == NameIn(two);
}

}  // namespace

// Ascending, without duplicates. With highest channels 4 and 6, channels 5 and 6 of the shorter
// file come as empty views; two files without a whole record give -1 and an empty list.
std::vector<int> DifferingChannels(const ChannelFile& one, const ChannelFile& two) {
  std::vector<int> differing;
  const int highest = std::max(one.Highest(), two.Highest());
  for (int channel = 1; channel <= highest; ++channel)
    if (!SameName(one.Record(channel), two.Record(channel))) differing.push_back(channel);
  return differing;
}

bool SameBeyondTheTable(Io& io, const ChannelFile& one, const ChannelFile& two) {
  const std::uint64_t length = one.Length();
  // Unequal lengths still count as the same when both files end within the table, since nothing
  // then lies beyond it.
  if (two.Length() != length) return length <= kTableBytes && two.Length() <= kTableBytes;
  constexpr std::size_t kStep = 64 * 1024;
  std::vector<char> first(kStep), second(kStep);
  // Ends of 0 make the first pass ask for both runs.
  ChannelFile::Stretch oneRun{false, 0}, twoRun{false, 0};
  for (std::uint64_t at = kTableBytes; at < length;) {
    if (at >= oneRun.end) oneRun = one.StretchAt(io, at);
    if (at >= twoRun.end) twoRun = two.StretchAt(io, at);
    if (oneRun.hole && twoRun.hole) {
      // Only up to the nearer end: past it one file may hold data.
      at = std::min(oneRun.end, twoRun.end);
      continue;
    }
    // A hole of one file reads as its zero bytes, to be compared with what the other holds there.
    const auto count =
        static_cast<std::size_t>(std::min({length - at, std::uint64_t{kStep}, oneRun.end - at, twoRun.end - at}));
    // Shorter than it was a moment ago: the bytes are no longer the same.
    if (one.BytesAt(io, at, {first.data(), count}) != count || two.BytesAt(io, at, {second.data(), count}) != count)
      return false;
    if (std::memcmp(first.data(), second.data(), count) != 0) return false;
    at += count;
  }
  return true;
}

std::string HiddenDifferences(const ChannelFile& one, const ChannelFile& two, bool beyond) {
  constexpr std::size_t kNamed = 8;
  const auto whole = static_cast<std::size_t>(channels::kRecordBytes);
  // Rounded up so that a last piece counts: 25 bytes make 3 records, the third of 3 bytes. The cap
  // has one added because record 0 counts too.
  const std::size_t records = std::min((std::max(one.Bytes().size(), two.Bytes().size()) + whole - 1) / whole,
                                       static_cast<std::size_t>(channels::kLastChannel) + 1);
  bool zero = false, piece = false;
  std::vector<int> unseen;           // channels whose names agree though the bytes of their records do not
  int longerFrom = 0, longerTo = 0;  // unassigned records of one file beyond the other's end
  for (std::size_t k = 0; k < records; ++k) {
    const std::string_view first = one.Piece(static_cast<std::int64_t>(k)),
                           second = two.Piece(static_cast<std::int64_t>(k));
    if (first == second) continue;
    const int channel = static_cast<int>(k);
    // Tested before channel 0, so a file that ends inside its first record is reported as a piece.
    if ((!first.empty() && first.size() < whole) || (!second.empty() && second.size() < whole)) piece = true;
    else if (k == 0) zero = true;
    else if (!SameName(first, second)) continue;  // a line shows it
    else if (!first.empty() && !second.empty()) unseen.push_back(channel);
    else {
      // 0 can mean "none yet" because record 0 never gets this far. Here exactly one side is
      // empty, as two empty views are equal.
      if (longerFrom == 0) longerFrom = channel;
      longerTo = channel;
    }
  }
  std::vector<std::string> parts;
  if (zero) parts.emplace_back("channel 0");
  if (!unseen.empty()) {
    std::string named = unseen.size() == 1 ? "channel " : "channels ";
    const std::size_t shown = std::min(unseen.size(), kNamed);
    for (std::size_t k = 0; k < shown; ++k) {
      // Three channels read "5, 7 and 9"; of ten, eight are joined by commas and "and 2 more"
      // follows.
      if (k > 0) named += k + 1 == shown && unseen.size() <= kNamed ? " and " : ", ";
      named += std::to_string(unseen[k]);
    }
    if (unseen.size() > kNamed) named += " and " + std::to_string(unseen.size() - kNamed) + " more";
    parts.push_back(named + " in bytes that " + (unseen.size() == 1 ? "its name does" : "their names do") +
                    " not show");
  }
  if (longerFrom != 0) {
    std::string channels = longerFrom == longerTo ? " " : "s ";
    channels += std::to_string(longerFrom);
    if (longerFrom != longerTo) (channels += " to ") += std::to_string(longerTo);
    parts.push_back("unassigned records beyond the other file's end (channel" + channels + ")");
  }
  if (beyond) parts.emplace_back("channels beyond 6,144");
  if (piece) parts.emplace_back("the piece of fewer than 11 bytes at a file's end");
  std::string words;
  for (const std::string& part : parts) words += (words.empty() ? "" : "; ") + part;
  return words;
}

}  // namespace tolvex::nme
