#pragma once
// Direct video output: strings and number fields stored straight into display cells with an explicit
// attribute, without the cursor or the current colours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/text_screen.h"

namespace tolvex::screen {

void WriteAt(platform::TextScreen& screen, std::string_view text, std::int16_t page, std::int16_t row,
             std::int16_t column, std::int16_t attribute);

// Formats a number text through a picture such as "#,###": the field's characters, or the code (1 for
// a bad number text, 2 for a bad picture).
struct NumberField {
  std::int16_t code = 0;
  std::string field;
};
NumberField FormatNumberField(std::string_view numberText, std::string_view picture, std::uint8_t fill);

void WriteNumberField(platform::TextScreen& screen, std::int16_t page, std::int16_t row, std::int16_t column,
                      std::int16_t attribute, std::int16_t fill, std::string_view numberText, std::string_view picture,
                      std::int16_t& ECode);

}  // namespace tolvex::screen
