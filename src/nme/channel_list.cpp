#include "nme/channel_list.h"

#include <algorithm>
#include <map>
#include <optional>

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
  if (const auto* bytes = std::get_if<std::string>(&name); bytes && bytes->size() > channels::kNameBytes)
    return Refuse(at + "the name " + Quoted(typed) + " is longer than 10 characters");
  return name;
}

}  // namespace

std::variant<std::vector<ListedChannel>, Refused> ReadChannelList(std::string_view text, const std::string& where) {
  std::vector<ListedChannel> listed;
  std::map<int, int> lineOf;  // channel: the line that named it
  int number = 0;
  while (!text.empty()) {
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
                                                                bool clearUnlisted, const std::string& where) {
  std::map<int, std::string> records;  // channel: its new record
  // The record of a listed channel whose name is `holds` now, unless that is the listed name.
  const auto change = [&](const ListedChannel& entry, std::string_view holds) -> std::optional<Refused> {
    if (holds == entry.name) return std::nullopt;
    const std::string at = LineWhere(where, entry.line);
    if (entry.channel == 0)
      return Refuse(at + "channel 0 is out of range: " + ChannelRange(1) + " (it is never written)");
    if (!entry.name.empty()) {
      auto refused = NewName(at + "channel " + std::to_string(entry.channel) + ": ", entry.typed);
      if (auto* why = std::get_if<Refused>(&refused)) return std::move(*why);
    }
    records[entry.channel] = channels::RecordOf(entry.name);
    return std::nullopt;
  };
  for (const ListedChannel& entry : listed)
    if (auto refused = change(entry, file.Name(entry.channel))) return std::move(*refused);
  if (clearUnlisted) {
    std::vector<bool> named(static_cast<std::size_t>(std::max(file.Highest(), 0) + 1));
    for (const ListedChannel& entry : listed)
      if (entry.channel <= file.Highest()) named[static_cast<std::size_t>(entry.channel)] = true;
    for (int channel = 1; channel <= file.Highest(); ++channel)
      if (!named[static_cast<std::size_t>(channel)] && !file.Name(channel).empty())
        records[channel] = channels::RecordOf("");
  }
  // A record written beyond the piece at the file's end makes the piece the start of a record, which may
  // read as a name: that channel, too, must then hold what the list says.
  const int piece = file.Highest() + 1;
  const auto becomes = records.empty() ? std::nullopt : file.PieceNameWrittenBeyond(records.rbegin()->first);
  if (becomes && records.count(piece) == 0) {
    const auto entry =
        std::find_if(listed.begin(), listed.end(), [&](const ListedChannel& e) { return e.channel == piece; });
    if (entry != listed.end()) {
      if (auto refused = change(*entry, *becomes)) return std::move(*refused);
    } else if (clearUnlisted && piece > 0 && !becomes->empty()) {
      records[piece] = channels::RecordOf("");
    }
  }
  std::vector<RecordChange> changes;
  changes.reserve(records.size());
  for (auto& [channel, record] : records) changes.push_back({channel, std::move(record)});
  return changes;
}

}  // namespace tolvex::nme
