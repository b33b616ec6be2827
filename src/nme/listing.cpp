#include "nme/listing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "channels/channel_record.h"

namespace tolvex::nme {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Each piece is written at `p` and gives the end of what it wrote; the pointer stays local, so that the
// compiler need not fear that a byte written lands on it.
char* Put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// A number of up to four digits, a channel's; longer ones by the slow way.
char* PutNumber(char* p, int number) {
  if (number < 0 || number > 9999) {
    const std::string digits = std::to_string(number);
    return Put(p, digits);
  }
  const auto n = static_cast<unsigned>(number);
  const int length = n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
  char* end = p + length;
  char* d = end;
  unsigned value = n;
  do {
    *--d = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (d != p);
  return end;
}

// The name's glyphs (bytes 0 to 9, up to the first zero): each glyph's whole slot copied, the end moved on by
// its length. For JSON the quote and the backslash are escaped.
template <bool Json>
char* PutGlyphs(char* p, std::string_view record, const GlyphTable& glyphs) {
  const std::size_t field = std::min<std::size_t>(record.size(), channels::kNameBytes);
  for (std::size_t i = 0; i < field; ++i) {
    const auto byte = static_cast<unsigned char>(record[i]);
    if (byte == 0) break;
    if (Json && (byte == '"' || byte == '\\')) *p++ = '\\';
    std::memcpy(p, glyphs.bytes[byte].data(), 4);
    p += glyphs.length[byte];
  }
  return p;
}

char* PutName(char* p, std::string_view record, const GlyphTable& glyphs) {
  return PutGlyphs<false>(p, record, glyphs);
}

// The name as a JSON string.
char* PutJsonName(char* p, std::string_view record, const GlyphTable& glyphs) {
  *p++ = '"';
  p = PutGlyphs<true>(p, record, glyphs);
  *p++ = '"';
  return p;
}

// The record's bytes in hexadecimal, or null for no record.
char* PutJsonBytes(char* p, std::string_view record) {
  if (record.empty()) return Put(p, "null");
  *p++ = '"';
  for (const char c : record) {
    const auto byte = static_cast<unsigned char>(c);
    *p++ = kHexDigits[byte >> 4];
    *p++ = kHexDigits[byte & 15];
  }
  *p++ = '"';
  return p;
}

char* PutOpening(char* p, bool& any) {
  p = Put(p, any ? ",\n{\"channel\": " : "[\n{\"channel\": ");
  any = true;
  return p;
}

void Close(LineBuffer& lines, bool json, bool any) {
  if (json) lines.End(Put(lines.Begin(), any ? "\n]\n" : "[]\n"));
  lines.Send();
}

}  // namespace

char* LineBuffer::Begin() {
  if (bytes_.size() - used_ < kLineBytes) Send();
  return bytes_.data() + used_;
}

void LineBuffer::Send() {
  if (used_ == 0) return;
  out_.Write(std::string_view(bytes_.data(), used_));
  used_ = 0;
}

void ChannelListing::Add(int channel, std::string_view record) {
  char* p = lines_.Begin();
  if (!json_) {
    p = PutNumber(p, channel);
    *p++ = '\t';
    p = PutName(p, record, lines_.Table());
    *p++ = '\n';
  } else {
    p = PutOpening(p, any_);
    p = PutNumber(p, channel);
    p = Put(p, ", \"name\": ");
    p = PutJsonName(p, record, lines_.Table());
    p = Put(p, ", \"bytes\": ");
    p = PutJsonBytes(p, record);
    *p++ = '}';
  }
  lines_.End(p);
}

void ChannelListing::Finish() { Close(lines_, json_, any_); }

void NameLines::Add(std::string_view record) {
  char* p = PutName(lines_.Begin(), record, lines_.Table());
  *p++ = '\n';
  lines_.End(p);
}

void PairListing::Add(int channel, std::string_view record1, std::string_view record2) {
  char* p = lines_.Begin();
  if (!json_) {
    p = PutNumber(p, channel);
    *p++ = '\t';
    p = PutName(p, record1, lines_.Table());
    *p++ = '\t';
    p = PutName(p, record2, lines_.Table());
    *p++ = '\n';
  } else {
    p = PutOpening(p, any_);
    p = PutNumber(p, channel);
    p = Put(p, ", \"name1\": ");
    p = PutJsonName(p, record1, lines_.Table());
    p = Put(p, ", \"name2\": ");
    p = PutJsonName(p, record2, lines_.Table());
    p = Put(p, ", \"bytes1\": ");
    p = PutJsonBytes(p, record1);
    p = Put(p, ", \"bytes2\": ");
    p = PutJsonBytes(p, record2);
    *p++ = '}';
  }
  lines_.End(p);
}

void PairListing::Finish() { Close(lines_, json_, any_); }

}  // namespace tolvex::nme
