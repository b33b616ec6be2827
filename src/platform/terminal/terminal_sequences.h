#pragma once
// The numbers and CSI sequences the renderer writes, and what they cost in bytes.
#include <array>
#include <charconv>
#include <string>

namespace tolvex::platform::sequences {

inline int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

inline void AppendNumber(std::string& out, int n) {
  std::array<char, 12> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), end);
}

// CSI n `final`, the parameter left out where it is 1 (the default).
inline void AppendCsi(std::string& out, int n, char final) {
  out += "\033[";
  if (n != 1) AppendNumber(out, n);
  out += final;
}
inline int CsiCost(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

}  // namespace tolvex::platform::sequences
