#include "screen/keyboard_input.h"

#include "text/pc_text.h"

namespace tolvex::screen {
namespace {

namespace character = platform::character;
namespace scan = platform::scan;
using platform::TextScreen;

constexpr std::uint16_t kHiddenShape = 0x1600;
constexpr std::uint16_t kNormalShape = 0x0607;
constexpr std::int16_t kBeepHertz = 440;

// A BIOS row or column byte as our 1-based position: byte 255, what 0 becomes, lies off the screen.
int PositionOfByte(std::uint16_t oneBased) { return static_cast<std::uint8_t>(oneBased - 1) + 1; }

}  // namespace

KeyInput::KeyInput(platform::Pc& pc, Console& console, ScreenState& state)
    : pc_(pc), console_(console), state_(state) {}

platform::Keystroke KeyInput::ReadKey() { return pc_.ReadKey(); }

AwaitedKey KeyInput::AwaitKey(const CursorPlace& cursor) {
  // Ctrl-Break reaches our PC as an ordinary keystroke, so there is no handler to silence.
  TextScreen& screen = pc_.Screen();
  // Only page 0 is on view: the cursor of another page is not the one seen.
  if (static_cast<std::uint8_t>(cursor.page) == 0)
    screen.SetCursor(PositionOfByte(cursor.row), PositionOfByte(cursor.column));
  screen.SetCursorShape(cursor.shape);
  screen.SetCursorOn(TextScreen::VisibleShape(cursor.shape));

  while (pc_.KeyWaiting()) pc_.ReadKey();
  const platform::Keystroke key = pc_.ReadKey();
  const std::uint8_t shift = pc_.ShiftState();

  screen.SetCursorShape(kHiddenShape);
  screen.SetCursorOn(false);
  return {key, shift};
}

std::string KeyInput::EditField(std::int16_t row, std::int16_t column, std::int16_t width) {
  const std::string fillers(width > 0 ? static_cast<std::size_t>(width) : 0, static_cast<char>(kFieldFiller));
  std::string text;
  auto start = [&] {
    state_.Cancelled = false;
    text.clear();
    console_.Locate(row, column);
    console_.Print(fillers);
    console_.Locate(row, column);
  };

  start();
  for (;;) {
    const platform::Keystroke key = pc_.ReadKey();
    if (key.scan == scan::Left || key.scan == scan::Delete || key.character == character::Backspace) {
      if (text.size() <= 1) {
        start();
        continue;
      }
      text.pop_back();
      const int at = column + static_cast<int>(text.size());
      console_.Locate(row, at);
      console_.Print(std::string_view(fillers.data(), 1));
      console_.Locate(row, at);
      continue;
    }
    // A character the field cannot hold is refused as a key the full field cannot take.
    if (key.outsideCodePage) {
      Beep(kBeepHertz);
      continue;
    }
    if (key.character == character::None) continue;
    if (key.character == character::Enter) return text;
    if (key.character == character::Escape) {
      state_.Cancelled = true;
      text.clear();
      return text;
    }
    // Never more characters than the width, whatever width a caller passes.
    if (static_cast<int>(text.size()) >= width) {
      Beep(kBeepHertz);
      continue;
    }
    const char typed = static_cast<char>(key.character);
    console_.Print(std::string_view(&typed, 1));
    text.push_back(typed);
  }
}

std::string KeyInput::AskKey(std::string& allowedKeys) {
  TextScreen& screen = pc_.Screen();
  std::string answer;
  for (;;) {
    if (!TextScreen::VisibleShape(screen.CursorShape())) screen.SetCursorShape(kNormalShape);
    screen.SetCursorOn(true);
    const platform::Keystroke key = pc_.ReadKey();
    char typed = static_cast<char>(key.character);
    if (key.character == character::Escape) {
      state_.Cancelled = true;
      answer.assign(1, typed);
      break;
    }
    if (!allowedKeys.empty()) {
      typed = text::UpperCase(typed);
      if (allowedKeys.find(typed) == std::string::npos) continue;
      allowedKeys.clear();
    }
    answer.assign(1, typed);
    // A control character answers without a glyph: the PC's console carries it out instead (ENTER only
    // returns the cursor), so nothing stands behind the question.
    if (static_cast<unsigned char>(typed) >= 32) console_.Print(answer);
    break;
  }
  screen.SetCursorOn(false);
  return answer;
}

void KeyInput::Beep(std::int16_t frequency) { pc_.Tone(frequency, 2); }

}  // namespace tolvex::screen
