// The UTF-8 rules of src/text and the glyphs nme shows names in, on arbitrary bytes:
// - read as UTF-8, the bytes fall into characters, begun characters and bytes of none, which cover them
//   exactly; a character is the one way to write its code point (a valid one), and every code point
//   written reads back as itself;
// - outside text made safe holds no control character (nor a mark that reorders text), stays as it is
//   when it has none, and is ASCII alone for a terminal without UTF-8;
// - every glyph reads back as its byte: a name shown in glyphs is UTF-8 without a control character, and
//   both nme and the PC's screen take it back as the name's bytes;
// - every JSON name reads as its bytes: nme's JSON listings of records are JSON, and each name in them,
//   read back, is the record's name, each "bytes" its bytes.
//
// Input: the bytes; as records, each 11 of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "channels/channel_record.h"
#include "fuzz_input.h"
#include "nme/listing.h"
#include "nme/operand_rules.h"
#include "nme/shown_text.h"
#include "support/string_out.h"
#include "text/cp437.h"
#include "text/outside_text.h"
#include "text/utf8.h"
#include "text/utf8_to_cp437.h"

namespace {

namespace channels = tolvex::channels;
namespace nme = tolvex::nme;
namespace text = tolvex::text;
using text::Utf8Character;
using tolvex::fuzzing::Require;

constexpr std::size_t kRecord = channels::kRecordBytes;

bool ValidCodePoint(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The characters of the bytes, in turn, as Utf8CharacterAt reads them.
std::vector<Utf8Character> ReadAsUtf8(std::string_view bytes) {
  std::vector<Utf8Character> read;
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Character found = text::Utf8CharacterAt(bytes.substr(at));
    const std::size_t left = bytes.size() - at;
    Require(found.length >= 1 && found.length <= left && found.length <= 4, "a character's length");
    if (found.kind == Utf8Character::Kind::Complete) {
      Require(ValidCodePoint(found.character), "a character that is no code point");
      Require(text::Utf8(found.character) == bytes.substr(at, found.length), "a character written another way");
    } else if (found.kind == Utf8Character::Kind::Incomplete) {
      Require(found.length == left, "a begun character that is not all the bytes there are");
    }
    read.push_back(found);
    at += found.length;
  }
  return read;
}

// Hidden by outside text's rule: C1 controls and the marks that reorder text.
bool Hidden(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool ValidUtf8(std::string_view bytes) {
  for (const Utf8Character& c : ReadAsUtf8(bytes))
    if (c.kind != Utf8Character::Kind::Complete) return false;
  return true;
}

bool CleanText(std::string_view bytes) {
  for (const Utf8Character& c : ReadAsUtf8(bytes))
    if (c.kind != Utf8Character::Kind::Complete || Hidden(c.character)) return false;
  return true;
}

void CheckOutsideText(std::string_view bytes) {
  const std::string shown = text::Escaped(bytes, true);
  Require(CleanText(shown), "outside text shown with a control character");
  if (CleanText(bytes)) Require(shown == bytes, "clean outside text changed");
  const std::string ascii = text::Escaped(bytes, false);
  for (const char c : ascii)
    Require(c >= 0x20 && c < 0x7F, "outside text for a terminal without UTF-8 that is not printable ASCII");
}

// A small reader of JSON values, strict where a listing could go wrong: no control character in a
// string, escapes only as JSON has them.
class Json {
 public:
  explicit Json(std::string_view text) : text_(text) {}

  struct Value;
  using Array = std::vector<Value>;
  using Object = std::vector<std::pair<std::string, Value>>;
  struct Value {
    std::variant<std::nullptr_t, double, std::string, Array, Object> v;
  };

  Value Document() {
    Value value = Read();
    Blanks();
    Require(at_ == text_.size(), "JSON followed by more");
    return value;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  char Next() {
    Require(at_ < text_.size(), "JSON that ends early");
    return text_[at_++];
  }
  void Expect(char c) { Require(Next() == c, "JSON out of form"); }

  Value Read() {
    Blanks();
    Require(at_ < text_.size(), "JSON that ends early");
    const char c = text_[at_];
    if (c == '"') return {ReadString()};
    if (c == '[') return {ReadArray()};
    if (c == '{') return {ReadObject()};
    if (text_.substr(at_, 4) == "null") {
      at_ += 4;
      return {nullptr};
    }
    std::size_t end = at_;
    while (end < text_.size() && ((text_[end] >= '0' && text_[end] <= '9') || text_[end] == '-')) ++end;
    Require(end > at_, "JSON out of form");
    const double number = std::stod(std::string(text_.substr(at_, end - at_)));
    at_ = end;
    return {number};
  }
  std::string ReadString() {
    Expect('"');
    std::string out;
    for (;;) {
      const char c = Next();
      if (c == '"') return out;
      Require(static_cast<unsigned char>(c) >= 0x20, "a control character inside a JSON string");
      if (c != '\\') {
        out += c;
        continue;
      }
      const char escaped = Next();
      switch (escaped) {
        case '"':
        case '\\':
        case '/': out += escaped; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          const std::string digits(text_.substr(at_, 4));
          Require(digits.size() == 4 && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos,
                  "a JSON \\u escape without its four digits");
          at_ += 4;
          out += text::Utf8(static_cast<char32_t>(std::stoul(digits, nullptr, 16)));
          break;
        }
        default: Require(false, "an escape JSON does not have");
      }
    }
  }
  Array ReadArray() {
    Expect('[');
    Array out;
    Blanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return out;
    }
    for (;;) {
      out.push_back(Read());
      Blanks();
      if (Next() == ']') return out;
      Require(text_[at_ - 1] == ',', "JSON out of form");
    }
  }
  Object ReadObject() {
    Expect('{');
    Object out;
    for (;;) {
      Blanks();
      std::string name = ReadString();
      Blanks();
      Expect(':');
      out.emplace_back(std::move(name), Read());
      Blanks();
      if (Next() == '}') return out;
      Require(text_[at_ - 1] == ',', "JSON out of form");
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

const Json::Value& Field(const Json::Value& object, std::string_view name) {
  const auto* fields = std::get_if<Json::Object>(&object.v);
  Require(fields != nullptr, "a JSON listing entry that is no object");
  for (const auto& [key, value] : *fields)
    if (key == name) return value;
  Require(false, "a JSON listing entry without a field it should have");
  return object;
}

// A name as nme's JSON gives it, read back: UTF-8 glyphs taken as their bytes.
std::string NameOf(const Json::Value& value) {
  const auto* shown = std::get_if<std::string>(&value.v);
  Require(shown != nullptr, "a JSON name that is no string");
  if (shown->empty()) return {};
  const auto bytes = nme::GlyphBytes("", *shown, "the name");
  Require(std::holds_alternative<std::string>(bytes), "a JSON name whose glyphs do not read back");
  return std::get<std::string>(bytes);
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

void CheckRecordBytes(const Json::Value& value, std::string_view record) {
  if (record.empty()) {
    Require(std::holds_alternative<std::nullptr_t>(value.v), "no record's bytes that are not null");
    return;
  }
  const auto* bytes = std::get_if<std::string>(&value.v);
  Require(bytes != nullptr && *bytes == Hex(record), "a record's bytes in JSON that are not its bytes");
}

// The entries of a JSON listing, one a record.
const Json::Array& EntriesOf(const Json::Value& listing, std::size_t count) {
  const auto* entries = std::get_if<Json::Array>(&listing.v);
  Require(entries != nullptr && entries->size() == count, "a JSON listing that is not one entry a record");
  return *entries;
}

Json::Value ReadListing(const std::string& listing) {
  Require(ValidUtf8(listing), "a JSON listing that is not UTF-8");
  return Json(listing).Document();
}

void CheckJson(const std::vector<std::string>& records) {
  tolvex::testing::StringOut one;
  {
    nme::ChannelListing listing(one, true);
    for (std::size_t k = 0; k < records.size(); ++k) listing.Add(static_cast<int>(k), records[k]);
    listing.Finish();
  }
  const Json::Value listed = ReadListing(one.Text());
  const auto& entries = EntriesOf(listed, records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    Require(NameOf(Field(entries[k], "name")) == channels::RecordName(records[k]), "a JSON name is not its bytes");
    CheckRecordBytes(Field(entries[k], "bytes"), records[k]);
  }

  // Two files, the second's record missing where the first's count is odd.
  tolvex::testing::StringOut two;
  {
    nme::PairListing listing(two, true);
    for (std::size_t k = 0; k < records.size(); ++k)
      listing.Add(static_cast<int>(k), records[k], k % 2 == 0 ? records[records.size() - 1 - k] : "");
    listing.Finish();
  }
  const Json::Value compared = ReadListing(two.Text());
  const auto& pairs = EntriesOf(compared, records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::string second = k % 2 == 0 ? records[records.size() - 1 - k] : "";
    Require(NameOf(Field(pairs[k], "name1")) == channels::RecordName(records[k]), "a JSON name1 is not its bytes");
    Require(NameOf(Field(pairs[k], "name2")) == channels::RecordName(second), "a JSON name2 is not its bytes");
    CheckRecordBytes(Field(pairs[k], "bytes1"), records[k]);
    CheckRecordBytes(Field(pairs[k], "bytes2"), second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::vector<Utf8Character> read = ReadAsUtf8(bytes);
  const auto decoded = nme::DecodeUtf8(bytes);
  const bool allWhole = ValidUtf8(bytes);
  Require(decoded.has_value() == allWhole, "nme's UTF-8 and the text rule disagree");
  // The PC's screen: one character for each character of UTF-8 text.
  if (allWhole) Require(text::Cp437FromUtf8(bytes).size() == read.size(), "the screen's characters of UTF-8 text");

  // Code points taken from the bytes, written and read back.
  for (std::size_t at = 0; at + 3 <= bytes.size(); at += 3) {
    const auto c = static_cast<char32_t>((static_cast<unsigned char>(bytes[at]) << 16 |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                          static_cast<unsigned char>(bytes[at + 2])) %
                                         0x110000);
    if (!ValidCodePoint(c)) continue;
    const std::string written = text::Utf8(c);
    const Utf8Character back = text::Utf8CharacterAt(written);
    Require(back.kind == Utf8Character::Kind::Complete && back.character == c && back.length == written.size(),
            "a code point written does not read back");
  }

  CheckOutsideText(bytes);

  // The bytes as a name (zero bytes end a name, so none is kept).
  std::string name;
  for (const char c : bytes)
    if (c != '\0') name += c;
  const std::string shown = nme::ShownName(name);
  Require(CleanText(shown), "a name shown with a control character");
  const auto back = nme::GlyphBytes("", shown, "the name");
  Require(name.empty() || (std::holds_alternative<std::string>(back) && std::get<std::string>(back) == name),
          "a glyph that nme does not read back as its byte");
  Require(text::Cp437FromUtf8(shown) == name, "a glyph that the screen does not read back as its byte");

  std::vector<std::string> records;
  for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) records.push_back(bytes.substr(at, kRecord));
  CheckJson(records);
  return 0;
}
