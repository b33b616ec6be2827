/*
 * Turns a wait typed in seconds into milliseconds and back into text by integer arithmetic alone,
 * while the environment's setting is handed back as raw text, not yet parsed or range-checked.
 */
#include "platform/host/lock_wait.h"

#include <cstdint>
#include <cstdlib>

namespace tolvex::platform {

std::optional<int> LockWaitOf(std::string_view seconds) {
  const std::size_t point = seconds.find('.');
  const std::string_view whole = seconds.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : seconds.substr(point + 1);
  // A lone "." is refused here, while ".5" and "10." pass; a second point lands in the fraction
  // and fails the digit test.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  const auto digits = [](std::string_view part) {
    for (const char c : part)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!digits(whole) || !digits(fraction)) return std::nullopt;

  // Counted in whole milliseconds, the digits after the third of the fraction only rounding up.
  std::int64_t milliseconds = 0;
  for (const char c : whole) {
    milliseconds = milliseconds * 10 + (c - '0') * 1000;
    // Checked after each digit, so that a long row of digits cannot overflow the count.
    if (milliseconds > kLongestLockWaitMilliseconds) return std::nullopt;
  }
  int scale = 100;
  bool rest = false;
  for (const char c : fraction) {
    // The scale runs 100, 10, 1, then 0: "0.0001" adds nothing here but sets rest, giving 1 ms.
    if (scale > 0) milliseconds += (c - '0') * scale;
    else rest = rest || c != '0';
    scale /= 10;
  }
  if (rest) ++milliseconds;
  // The fraction can still pass the limit: "86400.5" gives 86,400,500.
  if (milliseconds > kLongestLockWaitMilliseconds) return std::nullopt;
  return static_cast<int>(milliseconds);
}

std::string SecondsText(int milliseconds) {
  std::string text = std::to_string(milliseconds / 1000);
  if (const int part = milliseconds % 1000; part != 0) {
    // Adding 1000 keeps the leading zeros: 50 becomes "1050", then "050", then "05".
    std::string digits = std::to_string(1000 + part).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

std::string SecondsWords(int milliseconds) {
  return SecondsText(milliseconds) + (milliseconds == 1000 ? " second" : " seconds");
}

std::optional<std::string> LockWaitSetting() {
  const char* value = std::getenv(std::string(kLockWaitVariable).c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace tolvex::platform
