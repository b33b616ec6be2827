#pragma once
// Keys and text entry: the plain key read, the editor's key wait, the one-line entry field, the
// single-key choice prompt and the tone.
#include <cstdint>
#include <string>

#include "screen/console.h"

namespace tolvex::screen {

struct Key {
  std::uint16_t character = 0;
  std::uint16_t scan = 0;
};

struct AwaitedKey {
  std::uint16_t character = 0;
  std::uint16_t scan = 0;
  std::uint16_t shift = 0;
};

inline constexpr std::uint8_t kFieldFiller = 249;

class KeyInput {
 public:
  KeyInput(platform::Pc& pc, Console& console);

  bool Cancelled = false;

  Key ReadKey();
  // Empties the type-ahead buffer, parks the cursor at (row, column) of the page with the given shape, and
  // returns the first key pressed after that; the cursor shape is 1600h afterwards.
  AwaitedKey AwaitKey(std::uint16_t shape, std::uint16_t page, std::uint16_t row, std::uint16_t column);
  std::string EditField(std::int16_t row, std::int16_t column, std::int16_t width);
  // The allowed set is the caller's: a successful answer empties it.
  std::string AskKey(std::string& allowedKeys);
  void Beep(std::int16_t frequency);

 private:
  platform::Pc& pc_;
  Console& console_;
};

}  // namespace tolvex::screen
