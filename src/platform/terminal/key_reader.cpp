/*
 * Turns raw terminal bytes into PC keys. Feed appends to pending_, and Decode takes inputs off its
 * front until what is left could still grow into a longer sequence or character; Flush runs the
 * same loop with nothing left to wait for. Each call of Decode hands its inputs to TranslateInputs
 * as one batch and erases the bytes it used.
 */
#include "platform/terminal/key_reader.h"

#include <array>

namespace tolvex::platform {
namespace {

using K = TerminalKey;
constexpr std::array<DescribedKeyName, 37> kNames = {{
    {"kent", K::Enter}, {"kbs", K::Backspace}, {"kcbt", K::BackTab},
    {"kf1", K::F1}, {"kf2", K::F2}, {"kf3", K::F3}, {"kf4", K::F4}, {"kf5", K::F5}, {"kf6", K::F6},
    {"kf7", K::F7}, {"kf8", K::F8}, {"kf9", K::F9}, {"kf10", K::F10}, {"kf11", K::F11}, {"kf12", K::F12},
    {"khome", K::Home}, {"kfnd", K::Home}, {"ka1", K::Home}, {"kend", K::End}, {"kslt", K::End}, {"kc1", K::End},
    {"kpp", K::PageUp}, {"ka3", K::PageUp}, {"knp", K::PageDown}, {"kc3", K::PageDown},
    {"kcuu1", K::Up}, {"kcud1", K::Down}, {"kcub1", K::Left}, {"kcuf1", K::Right},
    {"kich1", K::Insert}, {"kdch1", K::Delete},
    {"kLFT5", K::CtrlLeft}, {"kRIT5", K::CtrlRight}, {"kHOM5", K::CtrlHome}, {"kEND5", K::CtrlEnd},
    {"kNXT5", K::CtrlPageDown}, {"kPRV5", K::CtrlPageUp},
}};

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::span<const DescribedKeyName> DescribedKeyNames() { return kNames; }

// A described string of one byte, or one that does not start with ESC, is left out, since Decode
// searches sequences_ only at an ESC.
KeyReader::KeyReader(KeyReaderOptions options) : options_(std::move(options)) {
  // The description's meaning of a string stands before the sequences known from elsewhere.
  for (const auto& described : options_.described)
    if (described.first.size() > 1 && described.first[0] == '\033') sequences_.push_back(described);
  // These must come last: Decode replaces a match only by a longer one, so of two equal strings
  // the described one, met first, wins.
  for (const auto& known : KnownKeySequences()) sequences_.emplace_back(std::string(known.sequence), known.key);
}

void KeyReader::Feed(std::span<const std::uint8_t> bytes, std::vector<PcKey>& keys) {
  pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Decode(false, keys);
}

void KeyReader::Flush(std::vector<PcKey>& keys) { Decode(true, keys); }

void KeyReader::Decode(bool final, std::vector<PcKey>& keys) {
  std::vector<TerminalInput> inputs;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead == 0x1B) {
      std::size_t longest = 0;
      TerminalKey key{};
      bool more = false;
      for (const auto& [sequence, meaning] : sequences_) {
        if (rest.starts_with(sequence) && sequence.size() > longest) {
          longest = sequence.size();
          key = meaning;
        } else if (sequence.size() > rest.size() && std::string_view(sequence).starts_with(rest)) {
          more = true;
        }
      }
      // Waiting goes before taking even a complete match: if both ESC [ 1 and ESC [ 1 ~ are
      // listed, the first three bytes stay pending until another byte or Flush decides.
      if (more && !final) break;  // the rest of a sequence may still come
      if (longest > 0) {
        inputs.push_back(TerminalInput::Pressed(key));
        at += longest;
      } else {
        // No sequence fits, so the ESC is typed alone and the bytes after it are decoded as input
        // of their own.
        inputs.push_back(TerminalInput::Typed(27));
        ++at;
      }
      continue;
    }
    if (lead < 0x80) {
      inputs.push_back(TerminalInput::Typed(lead));
      ++at;
      continue;
    }
    if (!options_.utf8) {
      if (const char32_t c = options_.highBytes[lead - 0x80]; c != 0) inputs.push_back(TerminalInput::Typed(c));
      ++at;
      continue;
    }
    const std::size_t length = Utf8Length(lead);
    if (length == 0) {
      ++at;  // not text: dropped
      continue;
    }
    if (rest.size() < length) {
      if (!final) break;
      at = pending_.size();
      continue;
    }
    // Keeps the payload bits of the lead: for length 2 the mask is 0xFF >> 3 = 0x1F, so C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = lead & (0xFF >> (length + 1));
    bool valid = true;
    for (std::size_t i = 1; i < length && valid; ++i) {
      const auto next = static_cast<unsigned char>(rest[i]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Just the lead is dropped, so the byte that broke the character is read again: C3 41 still
      // gives an A.
      ++at;
      continue;
    }
    inputs.push_back(TerminalInput::Typed(c));
    at += length;
  }
  pending_.erase(0, at);
  for (const PcKey& key : TranslateInputs(inputs)) keys.push_back(key);
}

}  // namespace tolvex::platform
