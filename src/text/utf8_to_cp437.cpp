/*
 * Turns UTF-8 text into screen characters from front to back, one output character for each whole
 * character or stray byte, so the result is never longer than the input.
 */
#include "text/utf8_to_cp437.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace tolvex::text {

std::string Cp437FromUtf8(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte < 0x80) {
      shown += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    const Utf8Character found = Utf8CharacterAt(text);
    if (found.kind != Utf8Character::Kind::Complete) {
      // Only one byte is passed on, whatever length was found: a cut-off E2 82 gives two
      // characters.
      shown += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    const auto code = UnicodeToCp437(found.character);
    shown += code ? static_cast<char>(*code) : kCp437StandIn;
    text.remove_prefix(found.length);
  }
  return shown;
}

}  // namespace tolvex::text
