#pragma once
// Raw bytes from the terminal as PC keystrokes, over the key translation of terminal_keys.h: the key
// strings of the terminal description and the sequences terminals are known to send are matched at an
// ESC, text is decoded (UTF-8, or the locale's single bytes), and what is left goes through TranslateInputs.
// A sequence cut short waits for the rest; after the escape delay Flush takes what is there as it stands.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_keys.h"

namespace tolvex::platform {

struct KeyReaderOptions {
  std::vector<std::pair<std::string, TerminalKey>> described;  // key strings of the terminal description
  bool utf8 = true;
  std::array<char32_t, 128> highBytes{};  // without UTF-8: bytes 128 to 255 as characters (0: none)
};

// The terminal description's names of the keys that are taken.
struct DescribedKeyName {
  const char* name;
  TerminalKey key;
};
std::span<const DescribedKeyName> DescribedKeyNames();

class KeyReader {
 public:
  explicit KeyReader(KeyReaderOptions options);
  void Feed(std::span<const std::uint8_t> bytes, std::vector<PcKey>& keys);
  // Whether the bytes so far end in a sequence that may go on.
  bool Waiting() const { return !pending_.empty(); }
  void Flush(std::vector<PcKey>& keys);

 private:
  void Decode(bool final, std::vector<PcKey>& keys);

  KeyReaderOptions options_;
  std::vector<std::pair<std::string, TerminalKey>> sequences_;
  std::string pending_;
};

}  // namespace tolvex::platform
