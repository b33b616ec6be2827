/*
 * Turns a numeric code into words or a short label by searching kCodeWords. The source is part of
 * the key because both sides use the same small numbers: 1 is "unknown unit" for the file services
 * and "too little memory" for the record store.
 */
#include "control/code_words.h"

#include <algorithm>

namespace tolvex::control {

const CodeWords* FindCodeWords(CodeSource source, std::int16_t code) {
  const auto found = std::find_if(std::begin(kCodeWords), std::end(kCodeWords),
                                  [&](const CodeWords& entry) { return entry.source == source && entry.code == code; });
  return found == std::end(kCodeWords) ? nullptr : found;
}

std::string WordsOf(CodeSource source, std::int16_t code) {
  if (const CodeWords* entry = FindCodeWords(source, code)) return std::string(entry->words);
  if (source == CodeSource::RecordStore) return "the channel table failed in a way it does not name";
  // Codes between 256 and 512 are 256 plus a DOS error, so 263 reads "error 7".
  if (code > 256 && code < 512) return "DOS refused the request with error " + std::to_string(code - 256);
  return "the file services failed in a way they do not name";
}

std::string CodeLabel(CodeSource source, std::int16_t code) {
  std::string label = source == CodeSource::RecordStore ? "store code " : "code ";
  label += std::to_string(code);
  if (const CodeWords* entry = FindCodeWords(source, code)) {
    label += ", ";
    label += entry->name;
  }
  return label;
}

}  // namespace tolvex::control
