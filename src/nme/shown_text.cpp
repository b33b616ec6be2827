/*
 * Converts text between the bytes nme holds and the UTF-8 a terminal shows. Names go byte by byte
 * through a glyph table, host text goes through text::Escaped, and DecodeUtf8 takes typed text
 * apart into characters.
 */
#include "nme/shown_text.h"

#include <cstdint>

#include "text/cp437.h"
#include "text/outside_text.h"
#include "text/utf8.h"

namespace tolvex::nme {
namespace {

GlyphTable MakeGlyphs() {
  GlyphTable table;
  for (int code = 0; code < 256; ++code) {
    const std::string utf8 = text::Utf8(text::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    const auto at = static_cast<std::size_t>(code);
    // Copies no terminator; the length stored next is what tells Of where the glyph ends in its
    // slot.
    utf8.copy(table.bytes[at].data(), table.bytes[at].size());
    table.length[at] = static_cast<unsigned char>(utf8.size());
  }
  return table;
}

}  // namespace

std::string ShownName(std::string_view cp437) {
  const GlyphTable& glyphs = Glyphs();
  std::string shown;
  for (const char byte : cp437) shown += glyphs.Of(static_cast<unsigned char>(byte));
  return shown;
}

const GlyphTable& Glyphs() {
  // Built on the first call and kept until the program ends, so the reference may be held.
  static const GlyphTable table = MakeGlyphs();
  return table;
}

std::string ShownHostText(std::string_view bytes) { return text::Escaped(bytes, true); }

std::string ShownFileName(std::string_view given) { return given == "-" ? "standard input" : ShownHostText(given); }

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  while (!bytes.empty()) {
    const text::Utf8Character found = text::Utf8CharacterAt(bytes);
    // One bad or cut-off character rejects the whole text; empty input gives an empty string, not
    // nullopt.
    if (found.kind != text::Utf8Character::Kind::Complete) return std::nullopt;
    out += found.character;
    bytes.remove_prefix(found.length);
  }
  return out;
}

}  // namespace tolvex::nme
