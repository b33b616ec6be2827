#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "text/composition.h"
#include "text/utf8.h"

namespace tolvex::platform {
namespace {

using K = TerminalKey;
constexpr std::uint8_t kEscape = 0x1B;

// The keys of the sequences terminals send, read by their shape rather than listed one by one:
// CSI (ESC [) and SS3 (ESC O) with a final byte, numbered keys (ESC [ n ~), each with an xterm modifier
// parameter where one is given.
struct FinalKey {
  std::uint8_t final;
  TerminalKey key;
};

// ESC [ final, or ESC [ 1 ; m final.
constexpr std::array<FinalKey, 17> kCsiFinals = {{
    {'A', K::Up},
    {'B', K::Down},
    {'C', K::Right},
    {'D', K::Left},
    {'H', K::Home},
    {'F', K::End},
    // The keypad's 5 with Num Lock off: xterm, and the Linux console.
    {'E', K::Centre},
    {'G', K::Centre},
    {'Z', K::BackTab},
    {'P', K::F1},
    {'Q', K::F2},
    {'R', K::F3},
    {'S', K::F4},
    // rxvt's Shift+arrows.
    {'a', WithModifiers(K::Up, modifier::Shift)},
    {'b', WithModifiers(K::Down, modifier::Shift)},
    {'c', WithModifiers(K::Right, modifier::Shift)},
    {'d', WithModifiers(K::Left, modifier::Shift)},
}};

// ESC O final, or ESC O m final.
constexpr std::array<FinalKey, 32> kSs3Finals = {{
    {'A', K::Up},
    {'B', K::Down},
    {'C', K::Right},
    {'D', K::Left},
    {'H', K::Home},
    {'F', K::End},
    {'E', K::Centre},
    {'P', K::F1},
    {'Q', K::F2},
    {'R', K::F3},
    {'S', K::F4},
    // rxvt's Ctrl+arrows.
    {'a', WithModifiers(K::Up, modifier::Ctrl)},
    {'b', WithModifiers(K::Down, modifier::Ctrl)},
    {'c', K::CtrlRight},
    {'d', K::CtrlLeft},
    // The keypad in application mode; urxvt and st send the same for its arrows with Num Lock off.
    {'p', K::Keypad0},
    {'q', K::Keypad1},
    {'r', K::Keypad2},
    {'s', K::Keypad3},
    {'t', K::Keypad4},
    {'u', K::Keypad5},
    {'v', K::Keypad6},
    {'w', K::Keypad7},
    {'x', K::Keypad8},
    {'y', K::Keypad9},
    {'n', K::KeypadPoint},
    {'M', K::KeypadEnter},
    {'k', K::KeypadPlus},
    {'m', K::KeypadMinus},
    {'j', K::KeypadStar},
    {'o', K::KeypadSlash},
    {'X', K::KeypadEquals},
}};

// The Linux console's ESC [ [ final.
constexpr std::array<FinalKey, 5> kLinuxFinals = {{
    {'A', K::F1},
    {'B', K::F2},
    {'C', K::F3},
    {'D', K::F4},
    {'E', K::F5},
}};

// ESC [ n ~ (vt220), ESC [ n ; m ~ (xterm); rxvt ends Shift forms with $, Ctrl forms with ^, both with @.
struct NumberedKey {
  int number;
  TerminalKey key;
};
constexpr std::array<NumberedKey, 20> kNumberedKeys = {{
    {1, K::Home}, {2, K::Insert}, {3, K::Delete}, {4, K::End},  {5, K::PageUp}, {6, K::PageDown}, {7, K::Home},
    {8, K::End},  {11, K::F1},    {12, K::F2},    {13, K::F3},  {14, K::F4},    {15, K::F5},      {17, K::F6},
    {18, K::F7},  {19, K::F8},    {20, K::F9},    {21, K::F10}, {23, K::F11},   {24, K::F12},
}};
struct NumberedFinal {
  std::uint8_t final;
  std::uint16_t modifiers;
};
constexpr std::array<NumberedFinal, 4> kNumberedFinals = {{
    {'~', 0},
    {'$', modifier::Shift},
    {'^', modifier::Ctrl},
    {'@', modifier::Ctrl | modifier::Shift},
}};

// Sequences of a shape the reading above gives another meaning: st's editing keys outside keypad
// transmit mode, which it sends as the editing functions of the standard.
struct OwnSequence {
  std::string_view sequence;
  TerminalKey key;
};
constexpr std::array<OwnSequence, 9> kOwnSequences = {{
    {"\033[P", K::Delete},
    {"\033[4h", K::Insert},
    {"\033[M", WithModifiers(K::Delete, modifier::Ctrl)},
    {"\033[L", WithModifiers(K::Insert, modifier::Ctrl)},
    {"\033[J", K::CtrlEnd},
    {"\033[K", WithModifiers(K::End, modifier::Shift)},
    {"\033[2J", WithModifiers(K::Home, modifier::Shift)},
    {"\033[2K", WithModifiers(K::Delete, modifier::Shift)},
    {"\033[4l", WithModifiers(K::Insert, modifier::Shift)},
}};

template <typename Table>
std::optional<TerminalKey> FinalIn(const Table& table, std::uint8_t final) {
  for (const FinalKey& entry : table)
    if (entry.final == final) return entry.key;
  return std::nullopt;
}

// Up to two numeric parameters; -1 stands for one left out. None for anything else (private markers,
// sub-parameters, intermediates): sequences we do not take.
struct Parameters {
  int count = 0;
  std::array<int, 2> values{-1, -1};
};
std::optional<Parameters> ParametersOf(std::span<const std::uint8_t> bytes) {
  Parameters out;
  if (bytes.empty()) return out;
  out.count = 1;
  for (const std::uint8_t b : bytes) {
    if (b == ';') {
      if (++out.count > 2) return std::nullopt;
      continue;
    }
    if (b < '0' || b > '9') return std::nullopt;
    int& value = out.values[static_cast<std::size_t>(out.count - 1)];
    value = std::min((value < 0 ? 0 : value) * 10 + (b - '0'), 10000);
  }
  return out;
}

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt).
std::optional<std::uint16_t> ModifiersOfParameter(int m) {
  if (m == -1 || m == 1) return std::uint16_t{0};
  if (m < 1 || m > 16) return std::nullopt;
  const int bits = m - 1;
  return static_cast<std::uint16_t>(((bits & 1) != 0 ? modifier::Shift : 0) | ((bits & 10) != 0 ? modifier::Alt : 0) |
                                    ((bits & 4) != 0 ? modifier::Ctrl : 0));
}

std::optional<TerminalKey> Modified(std::optional<TerminalKey> key, int m) {
  const auto modifiers = ModifiersOfParameter(m);
  if (!key || !modifiers) return std::nullopt;
  return WithModifiers(*key, *modifiers);
}

std::optional<TerminalKey> ControlSequenceKey(std::span<const std::uint8_t> parameterBytes, std::uint8_t final) {
  const auto parameters = ParametersOf(parameterBytes);
  if (!parameters) return std::nullopt;
  const int count = parameters->count;
  const int first = parameters->values[0];
  const int second = parameters->values[1];
  for (const NumberedFinal& numbered : kNumberedFinals) {
    if (numbered.final != final) continue;
    if (count == 0 || first < 0) return std::nullopt;
    const auto found = std::find_if(kNumberedKeys.begin(), kNumberedKeys.end(),
                                    [&](const NumberedKey& k) { return k.number == first; });
    if (found == kNumberedKeys.end()) return std::nullopt;
    return Modified(WithModifiers(found->key, numbered.modifiers), count == 2 ? second : -1);
  }
  // Plain, or with a first parameter of 1 before the modifier.
  if (count > 0 && first != -1 && first != 1) return std::nullopt;
  return Modified(FinalIn(kCsiFinals, final), count == 2 ? second : -1);
}

std::optional<TerminalKey> Ss3Key(std::span<const std::uint8_t> parameterBytes, std::uint8_t final) {
  const auto parameters = ParametersOf(parameterBytes);
  if (!parameters) return std::nullopt;
  const int count = parameters->count;
  const auto& values = parameters->values;
  // Older terminals give the modifier alone (ESC O 5 D); xterm after a 1.
  if (count == 2 && values[0] != -1 && values[0] != 1) return std::nullopt;
  return Modified(FinalIn(kSs3Finals, final), count == 0 ? -1 : values[static_cast<std::size_t>(count - 1)]);
}

bool IsParameterByte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F && b != '$'; }
// rxvt ends its Shift forms with $, which the standard counts among the intermediates.
bool IsFinalByte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || b == '$'; }

// The longest a key's bytes can be; a longer sequence is garbage and is dropped.
constexpr std::size_t kLongestSequence = 64;

constexpr std::uint8_t kBell = 0x07, kCancel = 0x18, kSubstitute = 0x1A;
constexpr std::uint8_t kC1Ss3 = 0x8F, kC1Csi = 0x9B, kC1StringTerminator = 0x9C;

// The final bytes of ESC that begin a control string: DCS (P), SOS (X), OSC (]), PM (^), APC (_); the C1
// forms are these less 0x40 plus 0x80.
bool BeginsString(std::uint8_t final) {
  return final == 'P' || final == 'X' || final == ']' || final == '^' || final == '_';
}

}  // namespace

KeyDecoder::KeyDecoder(const KeyDecoderOptions& options)
    : nodes_(1), utf8_(options.utf8), c1_(false), highBytes_(options.highBytes) {
  // Room for every node the sequences could make, so that the lists are made once.
  std::size_t bytes = 0;
  for (const auto& described : options.described) bytes += described.first.size();
  for (const OwnSequence& own : kOwnSequences) bytes += own.sequence.size();
  nodes_.reserve(bytes + 1);
  edges_.reserve(bytes);
  // An 8-bit terminal: it names its keys with C1 controls, and sends its reports so; then no such byte is
  // a typed character.
  for (const auto& described : options.described)
    if (!described.first.empty() && static_cast<std::uint8_t>(described.first[0]) >= 0x80 &&
        static_cast<std::uint8_t>(described.first[0]) <= 0x9F)
      c1_ = true;
  for (const auto& [sequence, key] : options.described) Describe(sequence, key);
  for (const OwnSequence& own : kOwnSequences) Describe(std::string(own.sequence), own.key);
}

void KeyDecoder::Describe(const std::string& sequence, TerminalKey key) {
  // Only sequences that begin with a control character: one beginning with a printable character or a
  // byte of a character would keep that character from being typed, a lone ESC from being the ESC key.
  if (sequence.empty() || sequence.size() >= kLongestSequence || sequence == "\033") return;
  const auto first = static_cast<std::uint8_t>(sequence[0]);
  if (first >= 0x20 && first != 0x7F && !IsC1(first)) return;
  std::uint32_t node = 0;
  for (const char c : sequence) {
    const std::uint32_t edge = node << 8 | static_cast<std::uint8_t>(c);
    const auto at = std::lower_bound(edges_.begin(), edges_.end(), edge,
                                     [](const Edge& e, std::uint32_t wanted) { return e.first < wanted; });
    if (at == edges_.end() || at->first != edge) {
      const auto created = static_cast<std::uint32_t>(nodes_.size());
      edges_.insert(at, {edge, created});
      nodes_.emplace_back();
      node = created;
    } else {
      node = at->second;
    }
  }
  if (!nodes_[node]) nodes_[node] = key;  // the first naming stands
}

std::uint32_t KeyDecoder::Child(std::uint32_t node, std::uint8_t b) const {
  const std::uint32_t edge = node << 8 | b;
  const auto at = std::lower_bound(edges_.begin(), edges_.end(), edge,
                                   [](const Edge& e, std::uint32_t wanted) { return e.first < wanted; });
  return at != edges_.end() && at->first == edge ? at->second : kNoNode;
}

bool KeyDecoder::HasChildren(std::uint32_t node) const {
  const auto at = std::lower_bound(edges_.begin(), edges_.end(), node << 8,
                                   [](const Edge& e, std::uint32_t wanted) { return e.first < wanted; });
  return at != edges_.end() && at->first >> 8 == node;
}

std::optional<KeyDecoder::Token> KeyDecoder::Decode(std::span<const std::uint8_t> bytes, bool settle) const {
  // The exact sequences first: the longest one that the bytes begin with.
  std::uint32_t node = 0;
  std::size_t walked = 0;
  std::optional<Token> exact;
  for (; walked < bytes.size(); ++walked) {
    const std::uint32_t child = Child(node, bytes[walked]);
    if (child == kNoNode) break;
    node = child;
    if (nodes_[node]) exact = Token{walked + 1, *nodes_[node]};
  }
  if (walked == bytes.size() && HasChildren(node) && !settle) return std::nullopt;

  if (exact) return exact;

  const std::uint8_t first = bytes[0];
  if (first == kEscape) return DecodeEscape(bytes, settle);
  if (first < 0x80) return Token{1, char32_t{first}};
  if (IsC1(first)) return DecodeC1(bytes, settle);
  if (utf8_) return DecodeUtf8(bytes, settle);
  // A single-byte set: what the locale makes of the byte, where that is a character above ASCII.
  const char32_t character = highBytes_[first - 0x80u];
  if (character < 0x80) return Token{1, Dropped{}};
  return Token{1, character};
}

std::optional<KeyDecoder::Token> KeyDecoder::DecodeEscape(std::span<const std::uint8_t> bytes, bool settle) const {
  // Only an ESC with nothing after it within the escape delay is the ESC key.
  if (bytes.size() == 1) return settle ? std::optional<Token>(Token{1, char32_t{27}}) : std::nullopt;
  if (bytes[1] == '[' || bytes[1] == 'O') return DecodeSequence(bytes, 2, bytes[1] == '[', settle);
  if (BeginsString(bytes[1])) {
    // Alone at the delay it is the Alt key typed; anything after it at once makes it a string, which
    // a terminal sends in one go and no hand types that fast.
    if (bytes.size() == 2) return settle ? std::optional<Token>(Token{2, char32_t{bytes[1]}, true}) : std::nullopt;
    return Token{2, StringBegins{}};
  }
  // ESC before a key is that key with Alt, whatever the key (another ESC, rxvt's Alt+sequence).
  auto inner = Decode(bytes.subspan(1), settle);
  if (!inner) return std::nullopt;
  inner->length += 1;
  inner->alt = true;
  return inner;
}

std::optional<KeyDecoder::Token> KeyDecoder::DecodeC1(std::span<const std::uint8_t> bytes, bool settle) const {
  const std::uint8_t first = bytes[0];
  if (first == kC1Csi || first == kC1Ss3) return DecodeSequence(bytes, 1, first == kC1Csi, settle);
  // DCS, SOS, OSC, PM, APC: no key is typed so.
  if (BeginsString(static_cast<std::uint8_t>(first - 0x40))) return Token{1, StringBegins{}};
  return Token{1, Dropped{}};
}

std::optional<KeyDecoder::Token> KeyDecoder::DecodeSequence(std::span<const std::uint8_t> bytes, std::size_t start,
                                                            bool csi, bool settle) const {
  // ESC [ or ESC O with nothing after it: Alt+[ or Alt+O as typed. The C1 forms alone are nothing.
  const Token alone = start == 2 ? Token{2, char32_t{bytes[1]}, true} : Token{1, Dropped{}};
  const auto dropped = [](std::size_t length) { return Token{length, Dropped{}}; };
  if (bytes.size() == start) return settle ? std::optional<Token>(alone) : std::nullopt;

  if (csi && start == 2 && bytes[2] == '[') {
    if (bytes.size() == 3) return settle ? std::optional<Token>(dropped(3)) : std::nullopt;
    if (bytes[3] < 0x20 || bytes[3] > 0x7E) return dropped(3);
    const auto key = FinalIn(kLinuxFinals, bytes[3]);
    return key ? Token{4, *key} : dropped(4);
  }

  std::size_t end = start;
  while (end < bytes.size() && IsParameterByte(bytes[end])) ++end;
  if (end == bytes.size()) return settle ? std::optional<Token>(dropped(end)) : std::nullopt;
  const std::uint8_t final = bytes[end];
  // A byte that cannot belong to the sequence cuts it off; it is taken afresh.
  if (!IsFinalByte(final)) return end == start ? alone : dropped(end);
  const auto parameters = bytes.subspan(start, end - start);
  const auto key = csi ? ControlSequenceKey(parameters, final) : Ss3Key(parameters, final);
  return key ? Token{end + 1, *key} : dropped(end + 1);
}

std::optional<KeyDecoder::Token> KeyDecoder::DecodeUtf8(std::span<const std::uint8_t> bytes, bool settle) const {
  const text::Utf8Character found = text::Utf8CharacterAt(bytes);
  switch (found.kind) {
    case text::Utf8Character::Kind::Complete: return Token{found.length, found.character};
    case text::Utf8Character::Kind::Incomplete:
      return settle ? std::optional<Token>(Token{found.length, Dropped{}}) : std::nullopt;
    case text::Utf8Character::Kind::Invalid:
      // Dropped; a byte that cannot go on is taken afresh.
      break;
  }
  return Token{found.length, Dropped{}};
}

void KeyDecoder::Settle(bool settle, std::vector<PcKey>& keys) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const auto token = Decode(std::span<const std::uint8_t>(pending_).subspan(at), settle);
    if (!token) break;
    at += token->length;
    if (std::holds_alternative<StringBegins>(token->made)) {
      composable_.reset();
      // What came with the introducer is the string's, up to its end; what follows that is taken afresh.
      const std::vector<std::uint8_t> rest(pending_.begin() + static_cast<std::ptrdiff_t>(at), pending_.end());
      pending_.clear();
      string_ = InString::Body;
      for (const std::uint8_t b : rest) Take(b, keys);
      return;
    }
    std::optional<PcKey> key;
    const auto* character = std::get_if<char32_t>(&token->made);
    if (const auto* terminalKey = std::get_if<TerminalKey>(&token->made))
      key = PcKeyFor(token->alt ? WithModifiers(*terminalKey, modifier::Alt) : *terminalKey);
    else if (character != nullptr && token->alt) key = AltKeyForCharacter(*character);
    else if (character != nullptr) key = PcKeyForCharacter(*character);
    const bool typed = character != nullptr && !token->alt;
    if (const auto pair = typed && composable_ ? text::Composed(*composable_, *character) : std::nullopt) {
      keys.back() = PcKeyForCharacter(*pair);
      composable_.reset();
      continue;
    }
    composable_.reset();
    if (!key) continue;
    keys.push_back(*key);
    if (typed) composable_ = *character;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

void KeyDecoder::TakeInString(std::uint8_t b, std::vector<PcKey>& keys) {
  if (string_ == InString::AfterEscape) {
    string_ = InString::No;
    if (b == '\\') return;  // ST
    // Any other ESC ends the string and begins what follows it.
    Take(kEscape, keys);
    Take(b, keys);
    return;
  }
  if (b == kEscape) {
    string_ = InString::AfterEscape;
  } else if (b == kBell || b == kCancel || b == kSubstitute || (c1_ && b == kC1StringTerminator)) {
    string_ = InString::No;
  } else if (IsC1(b)) {
    // Another C1 control ends the string and counts as itself.
    string_ = InString::No;
    Take(b, keys);
  }
}

void KeyDecoder::Take(std::uint8_t b, std::vector<PcKey>& keys) {
  if (string_ != InString::No) {
    TakeInString(b, keys);
    return;
  }
  if (skipping_) {
    if (IsParameterByte(b)) return;
    skipping_ = false;
    if (IsFinalByte(b)) return;
  }
  pending_.push_back(b);
  Settle(false, keys);
  if (pending_.size() < kLongestSequence) return;
  // Too long for any key: dropped. When it is a sequence's parameters, the rest of them up to its final
  // byte go too, so that they do not arrive as typed characters.
  auto start = std::find_if(pending_.begin(), pending_.end(), [](std::uint8_t p) { return p != kEscape; });
  bool introduced = false;
  if (start != pending_.begin() && start != pending_.end() && (*start == '[' || *start == 'O')) introduced = true;
  if (start != pending_.end() && (*start == kC1Csi || *start == kC1Ss3) && IsC1(*start)) introduced = true;
  skipping_ = introduced && std::all_of(start + 1, pending_.end(), IsParameterByte);
  pending_.clear();
  composable_.reset();
}

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::vector<PcKey>& keys) {
  composable_.reset();
  for (const std::uint8_t b : bytes) Take(b, keys);
  composable_.reset();
}

void KeyDecoder::EndControlString(std::vector<PcKey>& keys) {
  const bool afterEscape = string_ == InString::AfterEscape;
  string_ = InString::No;
  if (!afterEscape) return;
  pending_.push_back(kEscape);
  Flush(keys);
}

void KeyDecoder::Flush(std::vector<PcKey>& keys) {
  skipping_ = false;
  composable_.reset();
  // A string begun as it settles takes what follows its introducer; what it leaves is settled in turn.
  while (!pending_.empty()) Settle(true, keys);
}

}  // namespace tolvex::platform
