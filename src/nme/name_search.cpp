#include "nme/name_search.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tolvex::nme {
namespace {

// Lower-case letters of code page 437 with an upper-case form in it, and that form.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 8> kAccented = {{
    {135, 128},  // ç Ç
    {129, 154},  // ü Ü
    {130, 144},  // é É
    {132, 142},  // ä Ä
    {134, 143},  // å Å
    {145, 146},  // æ Æ
    {148, 153},  // ö Ö
    {164, 165},  // ñ Ñ
}};

constexpr std::array<std::uint8_t, 256> MakeFold() {
  std::array<std::uint8_t, 256> fold{};
  for (int c = 0; c < 256; ++c) fold[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) fold[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 'A');
  for (const auto& [lower, upper] : kAccented) fold[lower] = upper;
  return fold;
}
constexpr std::array<std::uint8_t, 256> kFold = MakeFold();

bool SameFolded(char a, char b) { return kFold[static_cast<std::uint8_t>(a)] == kFold[static_cast<std::uint8_t>(b)]; }

}  // namespace

bool NameHolds(std::string_view name, std::string_view text) {
  return std::search(name.begin(), name.end(), text.begin(), text.end(), SameFolded) != name.end() || text.empty();
}

bool NameIs(std::string_view name, std::string_view text) { return name == text; }

}  // namespace tolvex::nme
