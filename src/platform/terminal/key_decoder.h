#pragma once
// The terminal's input bytes as PC keystrokes. Pure: bytes in, keys out, no clock and no notion of an
// end of input; the front feeds what it reads and calls Flush when the escape delay passes in silence.
// Control strings the terminal sends (OSC, DCS, APC, PM and SOS reports) are passed over whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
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
  explicit KeyDecoder(const KeyDecoderOptions& options);

  // Bytes as read from the terminal, in any chunks (one byte per read or all at once): appends the keys
  // that are complete. The one thing the chunks change: a letter and a combining mark after it in the same
  // bytes (e and U+0301, as a paste from macOS sends them) are the one character of code page 437 that they
  // make (é, text/composition.h), where a mark in later bytes is a character of its own.
  void Feed(std::span<const std::uint8_t> bytes, std::vector<PcKey>& keys);
  // Whether bytes wait for more to complete them within the escape delay (a lone ESC, a sequence begun, a
  // UTF-8 character begun). A control string begun does not count: it may go on past the delay.
  bool Waiting() const { return !pending_.empty() || skipping_; }
  // The escape delay passed with nothing more: settle what waits (a lone ESC is the ESC key; a begun
  // sequence or character that can never complete is dropped) and append the result.
  void Flush(std::vector<PcKey>& keys);
  // Whether a control string has begun and not ended.
  bool InControlString() const { return string_ != InString::No; }
  // A control string that never ended (Alt+Shift+P typed with more keys at once looks like a DCS): what it
  // took is dropped and what comes next is keys again; an ESC it ended on is the ESC key.
  void EndControlString(std::vector<PcKey>& keys);

 private:
  // What the bytes at the front of the pending ones make: how many they are and what they give.
  struct Dropped {};       // nothing: bytes that make no key
  struct StringBegins {};  // the introducer of a control string, passed over up to its terminator
  struct Token {
    std::size_t length = 0;
    std::variant<Dropped, TerminalKey, char32_t, StringBegins> made;
    bool alt = false;
  };
  // A trie of the exact sequences: the described ones, then those of our own that they do not name. Per
  // node the key of the sequence that ends there; the edges in one list, by node and byte.
  using Edge = std::pair<std::uint32_t, std::uint32_t>;  // (node << 8 | byte, the node it leads to)
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
  std::uint32_t Child(std::uint32_t node, std::uint8_t b) const;  // kNoNode when there is none
  bool HasChildren(std::uint32_t node) const;
  // Where a control string stands: not in one, inside one, or just after an ESC inside one.
  enum class InString : std::uint8_t { No, Body, AfterEscape };

  void Describe(const std::string& sequence, TerminalKey key);
  // Whether the byte is a C1 control: on a terminal that sends them as single bytes 0x80 to 0x9F (CSI as
  // 0x9B, SS3 as 0x8F, ST as 0x9C), as 8-bit terminals do, which their descriptions show by naming keys so.
  bool IsC1(std::uint8_t b) const { return c1_ && b >= 0x80 && b <= 0x9F; }
  // The token at the front of `bytes`; none while more bytes could change it, unless `settle`.
  std::optional<Token> Decode(std::span<const std::uint8_t> bytes, bool settle) const;
  std::optional<Token> DecodeEscape(std::span<const std::uint8_t> bytes, bool settle) const;
  std::optional<Token> DecodeC1(std::span<const std::uint8_t> bytes, bool settle) const;
  // A control sequence (CSI) or single shift (SS3) whose parameters begin at `start`.
  std::optional<Token> DecodeSequence(std::span<const std::uint8_t> bytes, std::size_t start, bool csi,
                                      bool settle) const;
  std::optional<Token> DecodeUtf8(std::span<const std::uint8_t> bytes, bool settle) const;
  void Take(std::uint8_t b, std::vector<PcKey>& keys);
  void TakeInString(std::uint8_t b, std::vector<PcKey>& keys);
  // Decodes what is pending, leaving what waits for more (nothing when settling).
  void Settle(bool settle, std::vector<PcKey>& keys);

  std::vector<std::optional<TerminalKey>> nodes_;
  std::vector<Edge> edges_;

  bool utf8_;
  bool c1_;
  std::array<char32_t, 128> highBytes_;
  std::vector<std::uint8_t> pending_;
  // Passing over the rest of a sequence dropped for its length, up to its final byte.
  bool skipping_ = false;
  InString string_ = InString::No;
  // The character typed last when it gave the last key appended in this Feed, which a mark may compose with.
  std::optional<char32_t> composable_;
};

}  // namespace tolvex::platform
