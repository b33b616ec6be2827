// WriteNumberField with arbitrary number texts, pictures, fills, attributes and page, row and column.
// The code is 1 for a bad number text, 2 for a bad picture, and then nothing is stored; otherwise 0, and
// exactly the field's cells (as many as the picture has characters) change, each to its character with
// the attribute's low byte, and nothing outside display memory or beyond page 3 is ever stored.
// A field of '#' only, given a plain number, is checked against the plain rule: right-aligned digits,
// or '%' and the last digits when they do not fit.
//
// Input: page, row, column, attribute and fill as words, the screen's rows, then the number text and the
// picture, each as a length byte and its bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/pc/text_screen.h"
#include "screen/direct_video.h"

namespace {

using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::Require;
namespace platform = tolvex::platform;

bool AllOf(const std::string& text, char c) { return !text.empty() && text.find_first_not_of(c) == std::string::npos; }
bool Digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const auto page = static_cast<std::int16_t>(in.Word());
  const auto row = static_cast<std::int16_t>(in.Word());
  const auto column = static_cast<std::int16_t>(in.Word());
  const auto attribute = static_cast<std::int16_t>(in.Word());
  const auto fill = static_cast<std::int16_t>(in.Word());
  static constexpr int kRows[] = {25, 43, 50, 102};
  platform::TextScreen screen(kRows[in.Byte() % 4]);
  const std::string number = in.Bytes(in.Byte() % 24u);
  const std::string picture = in.Bytes(in.Byte() % 24u);

  // Display memory starts with a pattern, so that a store of any value shows.
  for (std::size_t at = 0; at < platform::kDisplayBytes; at += 2)
    screen.StoreCell(at, static_cast<std::uint8_t>(at / 2 * 7), static_cast<std::uint8_t>(at / 2 * 13 + 1));
  const auto before = std::basic_string<std::uint8_t>(screen.Memory().begin(), screen.Memory().end());

  std::int16_t ECode = 0x5A5A;
  tolvex::screen::WriteNumberField(screen, page, row, column, attribute, fill, number, picture, ECode);
  const auto after = std::basic_string<std::uint8_t>(screen.Memory().begin(), screen.Memory().end());

  if (number.empty() || number.size() > 20) {
    Require(ECode == 1, "code 1 for a bad number text");
    Require(after == before, "a bad number text stored something");
    return 0;
  }
  if (picture.empty() || picture.size() > 20) {
    Require(ECode == 2, "code 2 for a bad picture");
    Require(after == before, "a bad picture stored something");
    return 0;
  }
  Require(ECode == 0, "code 0 for a good call");

  const auto formatted = tolvex::screen::FormatNumberField(number, picture, static_cast<std::uint8_t>(fill));
  Require(formatted.code == 0 && formatted.field.size() == picture.size(), "the field is as wide as the picture");

  // The cells the field covers, where they lie in display memory; every other byte stays.
  const std::int64_t first = (std::int64_t{row} - 1) * platform::kColumns * 2 + (std::int64_t{column} - 1) * 2 +
                             std::int64_t{page} * static_cast<std::int64_t>(platform::kPageBytes);
  const bool stores = static_cast<std::uint16_t>(page) <= 3;
  auto expected = before;
  for (std::size_t i = 0; stores && i < formatted.field.size(); ++i) {
    const std::int64_t at = first + static_cast<std::int64_t>(2 * i);
    if (at < 0 || at + 1 >= static_cast<std::int64_t>(platform::kDisplayBytes)) continue;
    expected[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(formatted.field[i]);
    expected[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(attribute & 0xFF);
  }
  Require(after == expected, "a store outside the field, or a cell not as the field has it");

  std::string plain = number;
  if (!plain.empty() && plain.back() == '\0') plain.pop_back();
  if (AllOf(picture, '#') && Digits(plain)) {
    const std::size_t width = picture.size();
    std::string field;
    if (plain.size() <= width) field = std::string(width - plain.size(), static_cast<char>(fill)) + plain;
    else field = "%" + plain.substr(plain.size() - (width - 1));
    Require(formatted.field == field, "a plain number under a picture of '#'");
  }
  return 0;
}
