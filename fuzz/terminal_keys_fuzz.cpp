// The key decoder's reading of the key strings a terminal description names. Every string the decoder
// takes (one that begins with a control character, or with a C1 control on a terminal that names its keys
// so; not a lone ESC; shorter than any key can be) decodes to the key of the first capability that names
// it: fed whole, fed a byte at a time, and after a typed character. Once the escape delay has passed,
// nothing waits.
//
// Input: a flags byte (bit 0 a single-byte locale), then the described strings, each as a byte choosing the
// capability, a length byte and its bytes (a zero byte ends a description's string, so none is kept).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_keys.h"

namespace {

namespace platform = tolvex::platform;
using platform::PcKey;
using tolvex::fuzzing::FuzzInput;
using tolvex::fuzzing::Require;

constexpr std::size_t kMostStrings = 24;
constexpr std::size_t kLongestKey = 63;

bool IsC1(std::uint8_t b) { return b >= 0x80 && b <= 0x9F; }

// Whether the decoder takes the string as a key of the description.
bool Taken(const std::string& sequence, bool eightBit) {
  if (sequence.empty() || sequence.size() > kLongestKey || sequence == "\033") return false;
  const auto first = static_cast<std::uint8_t>(sequence[0]);
  return first < 0x20 || first == 0x7F || (eightBit && IsC1(first));
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<PcKey> Decoded(platform::KeyDecoder& decoder, const std::string& bytes, bool byteByByte) {
  std::vector<PcKey> keys;
  if (byteByByte) {
    for (const std::uint8_t b : BytesOf(bytes)) decoder.Feed({&b, 1}, keys);
  } else {
    decoder.Feed(BytesOf(bytes), keys);
  }
  decoder.Flush(keys);
  Require(!decoder.Waiting(), "bytes still wait after the escape delay");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  const auto names = platform::TerminfoKeyNames();
  platform::KeyDecoderOptions options;
  options.utf8 = (flags & 1) == 0;
  for (std::size_t i = 0x20; i < 0x80 && !options.utf8; ++i) options.highBytes[i] = static_cast<char32_t>(0x80 + i);
  while (!in.Empty() && options.described.size() < kMostStrings) {
    const platform::TerminalKey key = names[in.Byte() % names.size()].key;
    std::string sequence = in.Bytes(in.Byte() % 16u);
    sequence.erase(std::remove(sequence.begin(), sequence.end(), '\0'), sequence.end());
    options.described.emplace_back(std::move(sequence), key);
  }
  // A terminal that names a key with a C1 control sends its controls as single bytes.
  const bool eightBit = std::any_of(options.described.begin(), options.described.end(), [](const auto& described) {
    return !described.first.empty() && IsC1(static_cast<std::uint8_t>(described.first[0]));
  });

  platform::KeyDecoder decoder(options);
  const PcKey typed = platform::PcKeyForCharacter(U'x');
  for (std::size_t i = 0; i < options.described.size(); ++i) {
    const std::string& sequence = options.described[i].first;
    const platform::TerminalKey key = options.described[i].second;
    if (!Taken(sequence, eightBit)) continue;
    const auto first = std::find_if(options.described.begin(), options.described.end(),
                                    [&](const auto& described) { return described.first == sequence; });
    if (first - options.described.begin() != static_cast<std::ptrdiff_t>(i)) continue;  // named before
    std::vector<PcKey> expected;
    if (const std::optional<PcKey> pc = platform::PcKeyFor(key)) expected.push_back(*pc);
    Require(Decoded(decoder, sequence, false) == expected, "a described string fed whole is not its key");
    Require(Decoded(decoder, sequence, true) == expected, "a described string fed a byte at a time is not its key");
    expected.insert(expected.begin(), typed);
    Require(Decoded(decoder, "x" + sequence, false) == expected, "a described string after a typed character");
  }
  return 0;
}
