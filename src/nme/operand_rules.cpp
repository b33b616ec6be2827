/*
 * Turns typed operands into channel numbers, sets of channels or code page 437 bytes, or into a
 * refusal that begins with the caller's `where`. ChannelList splits its text at commas and has
 * ChannelNumber read and range-check each number, which in turn relies on DecimalNumber. Names and
 * search texts share the decoding and composing of UTF-8 and part ways after it: a name is judged
 * by channels::EncodeName, a text is converted character by character.
 */
#include "nme/operand_rules.h"

#include <algorithm>
#include <charconv>

#include "channels/channel_record.h"
#include "nme/shown_text.h"
#include "text/composition.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::nme {
namespace {

Refused Refuse(std::string message) { return Refused{std::move(message)}; }

// The characters of a name or text as typed, a letter and the combining mark after it made one where code
// page 437 has that character (e and U+0301 as é); nothing when the bytes are not UTF-8.
std::optional<std::u32string> TypedCharacters(std::string_view typed) {
  auto characters = DecodeUtf8(typed);
  if (characters) *characters = text::Composed(*characters);
  return characters;
}

// False for empty text, so that "5-" is not taken for a range that lacks its end.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<long long> DecimalNumber(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  // Leading zeros go before the length is judged: "0000000012" has ten digits and is still 12.
  // Zeros alone give 0.
  const auto first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  // Beyond every channel: said to be out of range, not read.
  if (text.size() - first > 9) return 1'000'000'000LL;
  // At most nine digits are left, 999,999,999 at the highest, so from_chars cannot overflow and
  // its result needs no check.
  long long value = 0;
  std::from_chars(text.data() + first, text.data() + text.size(), value);
  return value;
}

std::string CharacterNamed(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string code = "U+";
  // Four hex digits up to U+FFFF, six beyond it: U+20AC starts at shift 12, while 0x1F600 starts
  // at shift 20 and reads U+01F600.
  for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) code += kHex[(c >> shift) & 15];
  const std::string glyph = text::Utf8(c);
  const std::string shown = ShownHostText(glyph);
  return shown == glyph ? "\"" + glyph + "\" (" + code + ")" : code;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(ShownHostText(text)).push_back('"');
  return quoted;
}

// The upper end is spelled out here, while ChannelNumber checks against channels::kLastChannel;
// the two have to agree.
std::string ChannelRange(int lowest) { return "channels are " + std::to_string(lowest) + " to 6,144"; }

std::variant<int, Refused> ChannelNumber(const std::string& where, std::string_view typed, int lowest) {
  // Every negative number becomes -1, which is below a `lowest` of 0 or 1, so "-5" is refused as
  // out of range. A "-" alone is refused as no number.
  const bool negative = typed.size() > 1 && typed[0] == '-' && AllDigits(typed.substr(1));
  const auto number = negative ? std::optional<long long>(-1) : DecimalNumber(typed);
  if (!number) return Refuse(where + Quoted(typed) + " is not a channel number: " + ChannelRange(lowest));
  // The message shows the typed text, since `number` may be -1 or 1,000,000,000 in place of what
  // was typed.
  if (*number < lowest || *number > channels::kLastChannel)
    return Refuse(where + "channel " + ShownHostText(typed) + " is out of range: " + ChannelRange(lowest));
  return static_cast<int>(*number);
}

// Channels are added piece by piece, so those before a refused piece are already in `channels`
// when the refusal comes back.
std::optional<Refused> ChannelList(const std::string& where, std::string_view typed, int lowest, ChannelSet& channels) {
  // `start` may equal the size, so that an empty list or a trailing comma still yields an empty
  // piece for ChannelNumber to refuse: "3," gives "3", then "" at start 2. Without the comma,
  // start moves past the size and the loop ends.
  for (std::size_t start = 0; start <= typed.size();) {
    const std::size_t comma = std::min(typed.find(',', start), typed.size());
    const std::string_view piece = typed.substr(start, comma - start);
    start = comma + 1;
    // The search starts at the second character because a dash in front is a sign: "-5" goes whole
    // to ChannelNumber.
    const std::size_t dash = piece.find('-', 1);
    const bool range =
        dash != std::string_view::npos && AllDigits(piece.substr(0, dash)) && AllDigits(piece.substr(dash + 1));
    // Anything but digits on both sides of the dash is judged as one number, so that the refusal
    // of "1-x" quotes all of it.
    if (!range) {
      auto channel = ChannelNumber(where, piece, lowest);
      if (auto* refused = std::get_if<Refused>(&channel)) return std::move(*refused);
      channels.Add(std::get<int>(channel));
      continue;
    }
    auto first = ChannelNumber(where, piece.substr(0, dash), lowest);
    if (auto* refused = std::get_if<Refused>(&first)) return std::move(*refused);
    auto last = ChannelNumber(where, piece.substr(dash + 1), lowest);
    if (auto* refused = std::get_if<Refused>(&last)) return std::move(*refused);
    // Equal ends pass: "7-7" is channel 7 alone.
    if (std::get<int>(last) < std::get<int>(first))
      return Refuse(where + "the range " + Quoted(piece) + " runs backwards: its first channel comes first");
    channels.AddRange(std::get<int>(first), std::get<int>(last));
  }
  return std::nullopt;
}

std::variant<std::string, Refused> NewName(const std::string& where, std::string_view typed) {
  const auto characters = TypedCharacters(typed);
  if (!characters) return Refuse(where + "the name " + Quoted(typed) + " is not UTF-8");
  // EncodeName is given the composed characters, so an e followed by U+0301 reaches it as one
  // character, not two.
  const channels::EncodedName encoded = channels::EncodeName(*characters);
  if (!encoded.fault) return encoded.name;
  switch (*encoded.fault) {
    case channels::NameFault::Empty: return Refuse(where + "the name is empty (nme clear leaves a channel unassigned)");
    case channels::NameFault::TooLong:
      return Refuse(where + "the name " + Quoted(typed) + " is longer than 10 characters");
    case channels::NameFault::Blank:
      return Refuse(where + "the name " + Quoted(typed) + " has a blank; channel names have none");
    case channels::NameFault::ZeroByte: return Refuse(where + "the name " + Quoted(typed) + " has a zero character");
    case channels::NameFault::NotInCodePage:
      // `at` is an index into the composed characters, not into the typed bytes.
      return Refuse(where + "the character " + CharacterNamed((*characters)[encoded.at]) + " of the name " +
                    Quoted(typed) + " is not in code page 437");
  }
  // The switch has no default: a fault without a case of its own ends here and is still refused.
  return Refuse(where + "the name " + Quoted(typed) + " cannot be written");
}

std::variant<std::string, Refused> SearchText(const std::string& where, std::string_view typed) {
  if (typed.empty()) return Refuse(where + "find takes a TEXT that is not empty");
  // Blanks and any length are accepted here, unlike in a new name; a text longer than a name just
  // fails to match it.
  return GlyphBytes(where, typed, "the text", ", so no name holds it");
}

std::variant<std::string, Refused> GlyphBytes(const std::string& where, std::string_view typed, std::string_view what,
                                              std::string_view why) {
  const auto characters = TypedCharacters(typed);
  if (!characters) return Refuse(where + std::string(what) + " " + Quoted(typed) + " is not UTF-8");
  std::string bytes;
  for (const char32_t c : *characters) {
    const auto code = text::UnicodeToCp437(c);
    // A code of 0 is refused like a missing one, so the bytes returned never hold a zero.
    if (!code || *code == 0)
      return Refuse(where + "the character " + CharacterNamed(c) + " of " + std::string(what) + " " + Quoted(typed) +
                    " is not in code page 437" + std::string(why));
    bytes += static_cast<char>(*code);
  }
  return bytes;
}

}  // namespace tolvex::nme
