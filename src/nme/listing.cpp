#include "nme/listing.h"

#include <array>
#include <charconv>
#include <cstring>

#include "channels/channel_record.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// One line, made in place: a listing of a full file makes thousands, none of them on the heap.
class Line {
 public:
  void Add(std::string_view text) {
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
  }
  void Add(char c) { *end_++ = c; }
  void Number(int number) { end_ = std::to_chars(end_, bytes_.end(), number).ptr; }
  void Name(std::string_view record) {
    for (const char c : record.substr(0, channels::NameLength(record))) Add(GlyphOf(static_cast<unsigned char>(c)));
  }
  // The name as a JSON string: glyphs, with the quote and the backslash escaped.
  void JsonName(std::string_view record) {
    Add('"');
    for (const char c : record.substr(0, channels::NameLength(record))) {
      if (c == '"' || c == '\\') Add('\\');
      Add(GlyphOf(static_cast<unsigned char>(c)));
    }
    Add('"');
  }
  // The record's bytes in hexadecimal, or null for no record.
  void JsonBytes(std::string_view record) {
    if (record.empty()) return Add("null");
    Add('"');
    for (const char c : record) {
      const auto byte = static_cast<unsigned char>(c);
      Add(kHexDigits[byte >> 4]);
      Add(kHexDigits[byte & 15]);
    }
    Add('"');
  }
  std::string_view Text() const {
    return std::string_view(bytes_.data(), static_cast<std::size_t>(end_ - bytes_.data()));
  }

 private:
  // Two names of 10 glyphs of up to 3 bytes, escaped, two records in hexadecimal and the words around them.
  std::array<char, 256> bytes_{};
  char* end_ = bytes_.data();
};

void Open(Line& line, bool& any) {
  line.Add(any ? ",\n{\"channel\": " : "[\n{\"channel\": ");
  any = true;
}

void Close(TextOut& out, bool any) { out << (any ? "\n]\n" : "[]\n"); }

}  // namespace

void ChannelListing::Add(int channel, std::string_view record) {
  Line line;
  if (!json_) {
    line.Number(channel);
    line.Add('\t');
    line.Name(record);
    line.Add('\n');
  } else {
    Open(line, any_);
    line.Number(channel);
    line.Add(", \"name\": ");
    line.JsonName(record);
    line.Add(", \"bytes\": ");
    line.JsonBytes(record);
    line.Add('}');
  }
  out_.Write(line.Text());
}

void ChannelListing::Finish() {
  if (json_) Close(out_, any_);
}

void PairListing::Add(int channel, std::string_view record1, std::string_view record2) {
  Line line;
  if (!json_) {
    line.Number(channel);
    line.Add('\t');
    line.Name(record1);
    line.Add('\t');
    line.Name(record2);
    line.Add('\n');
  } else {
    Open(line, any_);
    line.Number(channel);
    line.Add(", \"name1\": ");
    line.JsonName(record1);
    line.Add(", \"name2\": ");
    line.JsonName(record2);
    line.Add(", \"bytes1\": ");
    line.JsonBytes(record1);
    line.Add(", \"bytes2\": ");
    line.JsonBytes(record2);
    line.Add('}');
  }
  out_.Write(line.Text());
}

void PairListing::Finish() {
  if (json_) Close(out_, any_);
}

}  // namespace tolvex::nme
