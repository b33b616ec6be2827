#pragma once
// The terminal's input bytes as PC keystrokes. Pure: bytes in, keys out, no clock and no notion of an
// end of input; the front feeds what it reads and calls Flush when the escape delay passes in silence.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_keys.h"

namespace tolvex::platform {

struct KeyDecoderOptions {
  // Key sequences the terminal description names, by terminfo capability name (the front fills it with
  // tigetstr of each name in TerminfoKeyNames()). They take precedence over the decoder's own reading.
  std::vector<std::pair<std::string, TerminalKey>> described;
  bool utf8 = true;                       // bytes >= 0x80 are UTF-8; otherwise the locale's single-byte set:
  std::array<char32_t, 128> highBytes{};  // code point of byte 0x80 + i in the locale, 0 when it defines none
};

class KeyDecoder {
 public:
  // The most bytes held back for one key; a longer sequence is garbage and is dropped.
  static constexpr std::size_t kLongestSequence = 64;

  explicit KeyDecoder(const KeyDecoderOptions& options);

  // Bytes as read from the terminal, in any chunks (one byte per read or all at once): appends the keys
  // that are complete.
  void Feed(std::span<const std::uint8_t> bytes, std::vector<PcKey>& keys);
  // Whether bytes wait for more to complete them (a lone ESC, a sequence begun, a UTF-8 character begun).
  bool Waiting() const { return !pending_.empty() || skipping_; }
  // The escape delay passed with nothing more: settle what waits (a lone ESC is the ESC key; a begun
  // sequence or character that can never complete is dropped) and append the result.
  void Flush(std::vector<PcKey>& keys);
  // The bytes held back now; never more than kLongestSequence.
  std::size_t Held() const { return pending_.size(); }

 private:
  // What the bytes at the front of the pending ones make: how many they are and the key, if any.
  struct Token {
    std::size_t length = 0;
    enum class Kind : std::uint8_t { Nothing, Key, Character } kind = Kind::Nothing;
    TerminalKey key = TerminalKey::Enter;
    char32_t character = 0;
    bool alt = false;
  };
  // A trie of the exact sequences: the described ones, then those of our own that they do not name.
  struct Node {
    std::optional<TerminalKey> key;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> next;  // sorted by byte
  };

  void Describe(const std::string& sequence, TerminalKey key);
  // The token at the front of `bytes`; none while more bytes could change it, unless `settle`.
  std::optional<Token> Decode(std::span<const std::uint8_t> bytes, bool settle) const;
  std::optional<Token> DecodeEscape(std::span<const std::uint8_t> bytes, bool settle) const;
  std::optional<Token> DecodeSequence(std::span<const std::uint8_t> bytes, bool settle) const;
  std::optional<Token> DecodeUtf8(std::span<const std::uint8_t> bytes, bool settle) const;
  // Decodes what is pending, leaving what waits for more (nothing when settling).
  void Settle(bool settle, std::vector<PcKey>& keys);

  std::vector<Node> trie_;
  bool utf8_;
  std::array<char32_t, 128> highBytes_;
  std::vector<std::uint8_t> pending_;
  // Passing over the rest of a sequence dropped for its length, up to its final byte.
  bool skipping_ = false;
};

}  // namespace tolvex::platform
