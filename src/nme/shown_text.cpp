#include "nme/shown_text.h"

#include <array>
#include <cstdint>

#include "text/cp437.h"
#include "text/outside_text.h"
#include "text/utf8.h"

namespace tolvex::nme {
namespace {

// The UTF-8 of every glyph, made once: listing a full file asks for it 60,000 times.
struct GlyphTable {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};

  GlyphTable() {
    for (int code = 0; code < 256; ++code) {
      const std::string utf8 = text::Utf8(text::Cp437ToUnicode(static_cast<std::uint8_t>(code)));
      const auto at = static_cast<std::size_t>(code);
      utf8.copy(bytes[at].data(), bytes[at].size());
      length[at] = static_cast<std::uint8_t>(utf8.size());
    }
  }
};

const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

}  // namespace

std::string_view GlyphOf(unsigned char byte) {
  const GlyphTable& table = Glyphs();
  return std::string_view(table.bytes[byte].data(), table.length[byte]);
}

std::string ShownName(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 3);
  for (const char c : cp437) out += GlyphOf(static_cast<unsigned char>(c));
  return out;
}

std::string ShownHostText(std::string_view bytes) { return text::Escaped(bytes, true); }

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  while (!bytes.empty()) {
    const text::Utf8Character found = text::Utf8CharacterAt(bytes);
    if (found.kind != text::Utf8Character::Kind::Complete) return std::nullopt;
    out += found.character;
    bytes.remove_prefix(found.length);
  }
  return out;
}

}  // namespace tolvex::nme
