/*
 * Builds one line from the sides of a conflict: what each holds in words, then where, joined by
 * commas. Sides with unequal bytes can read the same, so the words are also compared in pairs.
 */
#include "nme/conflict_words.h"

#include <vector>

#include "channels/channel_record.h"
#include "nme/shown_text.h"

namespace tolvex::nme {
namespace {

std::string Held(std::string_view held, bool records) {
  if (records && held.empty()) return "no record";
  // The empty record has returned already, so a piece here has 1 to 10 bytes.
  if (records && held.size() < static_cast<std::size_t>(channels::kRecordBytes))
    return "a piece of " + std::to_string(held.size()) + (held.size() == 1 ? " byte" : " bytes");
  const std::string_view name = records ? held.substr(0, channels::NameLength(held)) : held;
  if (name.empty()) return "unassigned";
  std::string quoted = "\"";
  return (quoted += ShownName(name)) += '"';
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Without the cast, a byte from 0x80 up would give a negative index where char is signed; 0x9c
    // gives 9, then c.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

}  // namespace

std::string ConflictWords(std::initializer_list<ConflictSide> sides, bool records) {
  std::vector<std::string> words;
  for (const ConflictSide& side : sides) words.push_back(Held(side.held, records));
  bool hidden = false;  // two sides that differ only where no name shows it
  // One such pair is enough to add the hexadecimal bytes to every side that is not empty.
  for (auto one = sides.begin(); one != sides.end(); ++one)
    for (auto two = one + 1; two != sides.end(); ++two)
      hidden = hidden || (one->held != two->held && Held(one->held, records) == Held(two->held, records));
  std::string text;
  std::size_t k = 0;
  for (const ConflictSide& side : sides) {
    if (!text.empty()) text += ", ";
    text += words[k++];
    if (hidden && !side.held.empty()) text += " (" + Hex(side.held) + ")";
    text += ' ';
    text += side.where;
  }
  return text;
}

}  // namespace tolvex::nme
