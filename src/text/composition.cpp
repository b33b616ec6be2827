/*
 * Folds letter and combining mark pairs into single characters through a fixed table. The string
 * overload walks its input once and offers the last character of its output, with the next one of
 * the input, to the pair overload, which searches the table. Neither keeps state between calls.
 */
#include "text/composition.h"

#include <algorithm>
#include <array>

namespace tolvex::text {
namespace {

struct Composition {
  char32_t letter, mark, composed;
};

constexpr char32_t kGrave = 0x0300, kAcute = 0x0301, kCircumflex = 0x0302, kTilde = 0x0303, kDiaeresis = 0x0308,
                   kRingAbove = 0x030A, kCedilla = 0x0327;

// Each character of code page 437 that decomposes, as its letter and mark.
constexpr std::array<Composition, 31> kCompositions = {{
    {U'a', kGrave, U'\u00E0'},      {U'e', kGrave, U'\u00E8'},      {U'i', kGrave, U'\u00EC'},
    {U'o', kGrave, U'\u00F2'},      {U'u', kGrave, U'\u00F9'},      {U'E', kAcute, U'\u00C9'},
    {U'a', kAcute, U'\u00E1'},      {U'e', kAcute, U'\u00E9'},      {U'i', kAcute, U'\u00ED'},
    {U'o', kAcute, U'\u00F3'},      {U'u', kAcute, U'\u00FA'},      {U'a', kCircumflex, U'\u00E2'},
    {U'e', kCircumflex, U'\u00EA'}, {U'i', kCircumflex, U'\u00EE'}, {U'o', kCircumflex, U'\u00F4'},
    {U'u', kCircumflex, U'\u00FB'}, {U'N', kTilde, U'\u00D1'},      {U'n', kTilde, U'\u00F1'},
    {U'A', kDiaeresis, U'\u00C4'},  {U'O', kDiaeresis, U'\u00D6'},  {U'U', kDiaeresis, U'\u00DC'},
    {U'a', kDiaeresis, U'\u00E4'},  {U'e', kDiaeresis, U'\u00EB'},  {U'i', kDiaeresis, U'\u00EF'},
    {U'o', kDiaeresis, U'\u00F6'},  {U'u', kDiaeresis, U'\u00FC'},  {U'y', kDiaeresis, U'\u00FF'},
    {U'A', kRingAbove, U'\u00C5'},  {U'a', kRingAbove, U'\u00E5'},  {U'C', kCedilla, U'\u00C7'},
    {U'c', kCedilla, U'\u00E7'},
}};

}  // namespace

std::optional<char32_t> Composed(char32_t letter, char32_t mark) {
  // A linear search, exact in both letter and case: E with acute is found, E with grave is not and
  // gives nullopt.
  const auto found = std::find_if(kCompositions.begin(), kCompositions.end(),
                                  [&](const Composition& c) { return c.letter == letter && c.mark == mark; });
  if (found == kCompositions.end()) return std::nullopt;
  return found->composed;
}

std::u32string Composed(std::u32string_view characters) {
  std::u32string composed;
  // Composing only ever shortens the text, so the input's length is room enough.
  composed.reserve(characters.size());
  for (const char32_t c : characters) {
    // back() needs a non-empty string, so a mark that opens the text is kept as it is.
    if (!composed.empty())
      if (const auto pair = Composed(composed.back(), c)) {
        // The composed character replaces its letter and is what the next mark meets. No row has a
        // composed character as its letter, so e, U+0301, U+0301 gives U+00E9, U+0301.
        composed.back() = *pair;
        continue;
      }
    composed.push_back(c);
  }
  return composed;
}

}  // namespace tolvex::text
