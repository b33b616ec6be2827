#include "nme/name_search.h"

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

std::uint8_t Folded(char c) { return kFold[static_cast<std::uint8_t>(c)]; }

}  // namespace

NameSearch::NameSearch(std::string_view text, bool exact) : text_(text), exact_(exact) {
  if (!exact_)
    for (char& c : text_) c = static_cast<char>(Folded(c));
}

bool NameSearch::Answers(std::string_view name) const {
  if (exact_) return name == text_;
  if (text_.size() > name.size()) return false;
  const std::size_t last = name.size() - text_.size();
  for (std::size_t at = 0; at <= last; ++at) {
    std::size_t i = 0;
    while (i < text_.size() && Folded(name[at + i]) == static_cast<std::uint8_t>(text_[i])) ++i;
    if (i == text_.size()) return true;
  }
  return false;
}

}  // namespace tolvex::nme
