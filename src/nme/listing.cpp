#include "nme/listing.h"

#include "channels/channel_record.h"
#include "nme/json_text.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

std::string JsonBytes(std::string_view record) {
  if (record.empty()) return "null";
  std::string quoted(1, '"');
  quoted.append(HexBytes(record)).push_back('"');
  return quoted;
}

void Open(std::string& text, bool& any) {
  text += any ? ",\n" : "[\n";
  any = true;
}

std::string Close(std::string& text, bool any) {
  text += any ? "\n]\n" : "[]\n";
  return std::move(text);
}

}  // namespace

void ChannelListing::Add(const ChannelFile& file, int channel) {
  const std::string_view record = file.Record(channel);
  const std::string name = channels::RecordName(record);
  if (!json_) {
    text_ += std::to_string(channel);
    text_ += '\t';
    text_ += ShownName(name);
    text_ += '\n';
    return;
  }
  Open(text_, any_);
  text_ += "{\"channel\": " + std::to_string(channel) + ", \"name\": " + JsonName(name) +
           ", \"bytes\": " + JsonBytes(record) + "}";
}

std::string ChannelListing::Finish() { return json_ ? Close(text_, any_) : std::move(text_); }

void PairListing::Add(int channel, std::string_view record1, std::string_view record2) {
  const std::string name1 = channels::RecordName(record1), name2 = channels::RecordName(record2);
  if (!json_) {
    text_ += std::to_string(channel);
    text_ += '\t';
    text_ += ShownName(name1);
    text_ += '\t';
    text_ += ShownName(name2);
    text_ += '\n';
    return;
  }
  Open(text_, any_);
  text_ += "{\"channel\": " + std::to_string(channel) + ", \"name1\": " + JsonName(name1) +
           ", \"name2\": " + JsonName(name2) + ", \"bytes1\": " + JsonBytes(record1) +
           ", \"bytes2\": " + JsonBytes(record2) + "}";
}

std::string PairListing::Finish() { return json_ ? Close(text_, any_) : std::move(text_); }

}  // namespace tolvex::nme
