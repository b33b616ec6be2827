#include "nme/channel_list.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "channels/channel_record.h"

namespace tolvex::nme {
namespace {

constexpr std::string_view kForm = " (lines are N, a tab and the name, as nme list prints them)";

Refused Refuse(std::string message) { return Refused{std::move(message)}; }

std::string LineWhere(const std::string& where, int line) { return where + "line " + std::to_string(line) + ": "; }

// The name of a line in code page 437: each character the glyph of one byte. A blank is taken here and
// judged with the file: a name the file holds already may have one.
std::variant<std::string, Refused> GlyphName(const std::string& where, int channel, std::string_view typed) {
  const std::string at = where + "channel " + std::to_string(channel) + ": ";
  auto name = GlyphBytes(at, typed, "the name");
  // Counted after the conversion, so the limit is on characters: a glyph typed as several bytes
  // counts once.
  if (const auto* bytes = std::get_if<std::string>(&name); bytes && bytes->size() > channels::kNameBytes)
    return Refuse(at + "the name " + Quoted(typed) + " is longer than 10 characters");
  return name;
}

// Why a line's new name cannot be written, if it cannot: channel 0 never is, and a new name keeps the rules.
std::optional<Refused> RefusedChange(const ListedChannel& entry, const std::string& where) {
  const std::string at = LineWhere(where, entry.line);
  if (entry.channel == 0)
    return Refuse(at + "channel 0 is out of range: " + ChannelRange(1) + " (it is never written)");
  if (entry.name.empty()) return std::nullopt;
  auto refused = NewName(at + "channel " + std::to_string(entry.channel) + ": ", entry.typed);
  if (auto* why = std::get_if<Refused>(&refused)) return std::move(*why);
  return std::nullopt;
}

// A record written beyond the piece of fewer than 11 bytes at the file's end makes the piece begin the
// record of the channel after the last, which may then read as a name: that channel, too, must hold what
// the list says. A list of the whole file (edit's, apply's with a base) leaves it unassigned by leaving it out.
std::optional<Refused> HoldPieceToList(const ChannelFile& file, const std::vector<ListedChannel>& listed,
                                       std::map<int, std::string>& records, bool wholeList, const std::string& where) {
  const int piece = file.Highest() + 1;
  const auto becomes = records.empty() ? std::nullopt : file.PieceNameWrittenBeyond(records.rbegin()->first);
  if (!becomes || records.count(piece) != 0) return std::nullopt;
  const auto entry =
      std::find_if(listed.begin(), listed.end(), [&](const ListedChannel& e) { return e.channel == piece; });
  if (entry != listed.end()) {
    if (*becomes == entry->name) return std::nullopt;
    if (auto refused = RefusedChange(*entry, where)) return refused;
    records[piece] = channels::RecordOf(entry->name);
  } else if (wholeList && piece > 0 && !becomes->empty()) {
    records[piece] = channels::RecordOf("");
  }
  return std::nullopt;
}
}  // namespace

std::variant<std::vector<ListedChannel>, Refused> ReadChannelList(std::string_view text, const std::string& where) {
  std::vector<ListedChannel> listed;
  std::map<int, int> lineOf;  // channel: the line that named it
  int number = 0;
  while (!text.empty()) {
    // On a last line without a newline, find gives npos; the two calls of min then keep the cut
    // within the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string at = LineWhere(where, number);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
      return Refuse(at + Quoted(line) + " has no tab after its channel" + std::string(kForm));
    // Two names, as diff prints them, are no list.
    if (line.find('\t', tab + 1) != std::string_view::npos)
      return Refuse(at + Quoted(line) + " has a second tab" + std::string(kForm));
    // Channel 0 stands in a list as list --all prints it; a refusal words the channels that are written.
    const std::string_view typedChannel = line.substr(0, tab);
    auto channel = DecimalNumber(typedChannel) == 0 ? 0 : ChannelNumber(at, typedChannel, 1);
    if (auto* refused = std::get_if<Refused>(&channel)) return std::move(*refused);
    ListedChannel entry{number, std::get<int>(channel), {}, std::string(line.substr(tab + 1))};
    if (const auto [first, fresh] = lineOf.emplace(entry.channel, number); !fresh)
      return Refuse(at + "channel " + std::to_string(entry.channel) + " is on line " + std::to_string(first->second) +
                    " already");
    auto name = GlyphName(at, entry.channel, entry.typed);
    if (auto* refused = std::get_if<Refused>(&name)) return std::move(*refused);
    entry.name = std::move(std::get<std::string>(name));
    listed.push_back(std::move(entry));
  }
  return listed;
}

std::variant<std::vector<RecordChange>, Refused> ChangesForList(const ChannelFile& file,
                                                                const std::vector<ListedChannel>& listed,
                                                                const std::string& where) {
  std::map<int, std::string> records;  // channel: its new record
  for (const ListedChannel& entry : listed) {
    if (file.Name(entry.channel) == entry.name) continue;
    if (auto refused = RefusedChange(entry, where)) return std::move(*refused);
    records[entry.channel] = channels::RecordOf(entry.name);
  }
  if (auto refused = HoldPieceToList(file, listed, records, false, where)) return std::move(*refused);
  std::vector<RecordChange> changes;
  changes.reserve(records.size());
  for (auto& [channel, record] : records) changes.push_back({channel, std::move(record)});
  return changes;
}

std::variant<ListMerge, Refused> MergeList(const ChannelFile& file, const std::vector<ListedChannel>& base,
                                           const std::vector<ListedChannel>& listed, const std::string& where) {
  std::map<int, std::pair<const ListedChannel*, const ListedChannel*>> lines;  // channel: in the base, listed
  for (const ListedChannel& entry : base) lines[entry.channel].first = &entry;
  for (const ListedChannel& entry : listed) lines[entry.channel].second = &entry;
  ListMerge merge;
  for (const auto& [channel, entries] : lines) {
    const auto [was, wanted] = entries;
    if (channel == 0 && wanted == nullptr) continue;
    const std::string_view baseName = was != nullptr ? std::string_view(was->name) : std::string_view();
    const std::string_view listedName = wanted != nullptr ? std::string_view(wanted->name) : std::string_view();
    if (listedName == baseName) continue;
    const std::string fileName = file.Name(channel);
    const channels::ThreeWay way = channels::MergeOf(baseName, fileName, listedName);
    if (way == channels::ThreeWay::Stands) continue;
    if (wanted != nullptr) {
      if (auto refused = RefusedChange(*wanted, where)) return std::move(*refused);
    }
    if (way == channels::ThreeWay::Conflict)
      merge.conflicts.push_back(
          {wanted != nullptr ? wanted->line : 0, channel, std::string(baseName), fileName, std::string(listedName)});
    else merge.changes.push_back({channel, channels::RecordOf(listedName)});
  }
  std::map<int, std::string> records;
  for (RecordChange& change : merge.changes) records[change.channel] = std::move(change.record);
  if (auto refused = HoldPieceToList(file, listed, records, true, where)) return std::move(*refused);
  merge.changes.clear();
  for (auto& [channel, record] : records) merge.changes.push_back({channel, std::move(record)});
  return merge;
}

}  // namespace tolvex::nme
