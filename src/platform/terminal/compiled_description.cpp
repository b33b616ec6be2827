#include "platform/terminal/compiled_description.h"

#include <algorithm>
#include <cstring>

namespace tolvex::platform {
namespace {

constexpr int kLegacyMagic = 0432;     // numbers of 16 bits
constexpr int kExtendedMagic = 01036;  // numbers of 32 bits
constexpr int kAbsentValue = -1, kCancelledValue = -2;

// The file's bytes, read in order; every read past the end fails the whole description.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t At() const { return at_; }
  bool Skip(std::size_t count) {
    if (bytes_.size() - at_ < count) return false;
    at_ += count;
    return true;
  }
  // Little-endian 16-bit and 32-bit signed integers, whatever the host's own order.
  bool Short(int& value) {
    if (bytes_.size() - at_ < 2) return false;
    const auto low = static_cast<unsigned char>(bytes_[at_]), high = static_cast<unsigned char>(bytes_[at_ + 1]);
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
    at_ += 2;
    return true;
  }
  bool Long(std::int32_t& value) {
    if (bytes_.size() - at_ < 4) return false;
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i)
      word = word << 8 | static_cast<unsigned char>(bytes_[at_ + static_cast<std::size_t>(i)]);
    value = static_cast<std::int32_t>(word);
    at_ += 4;
    return true;
  }
  bool Count(int& value) { return Short(value) && value >= 0; }
  // Aligned on an even offset, as the format keeps its short integers.
  bool Align() { return at_ % 2 == 0 || Skip(1); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// A flag's byte: set, not set, or cancelled (not set).
bool ReadFlag(Reader& in, std::string_view bytes, bool& flag) {
  const std::size_t at = in.At();
  if (!in.Skip(1)) return false;
  const auto byte = static_cast<unsigned char>(bytes[at]);
  if (byte > 1 && byte != 0xFE) return false;
  flag = byte == 1;
  return true;
}

// A number: its value, or -1 when absent or cancelled.
bool ReadNumber(Reader& in, bool wide, std::int32_t& number) {
  std::int32_t value = 0;
  if (wide) {
    if (!in.Long(value)) return false;
  } else {
    int narrow = 0;
    if (!in.Short(narrow)) return false;
    value = narrow;
  }
  if (value == kAbsentValue || value == kCancelledValue) value = -1;
  else if (value < 0) return false;
  number = value;
  return true;
}

// A string's offset within a table of `size` bytes that starts at `table`: its offset in the file, or -1
// when absent or cancelled. The string must end (a zero byte) inside the table.
bool StringAt(std::string_view bytes, std::size_t table, int size, int offset, std::int32_t& at) {
  if (offset == kAbsentValue || offset == kCancelledValue) {
    at = -1;
    return true;
  }
  if (offset < 0 || offset >= size) return false;
  const std::size_t start = table + static_cast<std::size_t>(offset);
  if (std::memchr(bytes.data() + start, '\0', static_cast<std::size_t>(size - offset)) == nullptr) return false;
  at = static_cast<std::int32_t>(start);
  return true;
}

}  // namespace

std::optional<CompiledDescription> CompiledDescription::Parse(std::string bytes) {
  if (bytes.size() > kLargest) return std::nullopt;
  CompiledDescription d;
  d.bytes_ = std::move(bytes);
  const std::string_view all = d.bytes_;
  Reader in(all);
  int magic = 0, nameSize = 0, flagCount = 0, numberCount = 0, stringCount = 0, tableSize = 0;
  if (!in.Short(magic) || (magic != kLegacyMagic && magic != kExtendedMagic)) return std::nullopt;
  const bool wide = magic == kExtendedMagic;
  if (!in.Count(nameSize) || !in.Count(flagCount) || !in.Count(numberCount) || !in.Count(stringCount) ||
      !in.Count(tableSize))
    return std::nullopt;
  // The names of the terminal, ending in a zero byte.
  const std::size_t namesAt = in.At();
  if (nameSize == 0 || !in.Skip(static_cast<std::size_t>(nameSize)) ||
      std::memchr(all.data() + namesAt, '\0', static_cast<std::size_t>(nameSize)) == nullptr)
    return std::nullopt;

  d.flags_.fill(false);
  for (int i = 0; i < flagCount; ++i) {
    bool flag = false;
    if (!ReadFlag(in, all, flag)) return std::nullopt;
    if (static_cast<std::size_t>(i) < d.flags_.size()) d.flags_[static_cast<std::size_t>(i)] = flag;
  }
  if (!in.Align()) return std::nullopt;
  d.numbers_.fill(-1);
  for (int i = 0; i < numberCount; ++i) {
    std::int32_t number = 0;
    if (!ReadNumber(in, wide, number)) return std::nullopt;
    if (static_cast<std::size_t>(i) < d.numbers_.size()) d.numbers_[static_cast<std::size_t>(i)] = number;
  }
  const std::size_t offsets = in.At();
  if (!in.Skip(2 * static_cast<std::size_t>(stringCount))) return std::nullopt;
  const std::size_t table = in.At();
  if (!in.Skip(static_cast<std::size_t>(tableSize))) return std::nullopt;
  d.strings_.fill(kAbsent);
  Reader offsetsIn(all.substr(offsets));
  for (int i = 0; i < stringCount; ++i) {
    int offset = 0;
    std::int32_t at = -1;
    if (!offsetsIn.Short(offset) || !StringAt(all, table, tableSize, offset, at)) return std::nullopt;
    if (static_cast<std::size_t>(i) < d.strings_.size() && at >= 0)
      d.strings_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(at);
  }
  if (in.At() == all.size()) return d;

  // The extended capabilities: their counts, flags, numbers and the offsets of their strings, then those of
  // their names (flags, numbers, strings in turn), then one table with the strings followed by the names.
  int extendedFlags = 0, extendedNumbers = 0, extendedStrings = 0, items = 0, extendedSize = 0;
  if (!in.Align() || !in.Count(extendedFlags) || !in.Count(extendedNumbers) || !in.Count(extendedStrings) ||
      !in.Count(items) || !in.Count(extendedSize))
    return std::nullopt;
  const int names = extendedFlags + extendedNumbers + extendedStrings;
  d.extended_.reserve(static_cast<std::size_t>(names));
  for (int i = 0; i < extendedFlags; ++i) {
    bool flag = false;
    if (!ReadFlag(in, all, flag)) return std::nullopt;
    d.extended_.push_back({CapabilityKind::Flag, 0, flag ? 1 : 0});
  }
  if (!in.Align()) return std::nullopt;
  for (int i = 0; i < extendedNumbers; ++i) {
    std::int32_t number = 0;
    if (!ReadNumber(in, wide, number)) return std::nullopt;
    d.extended_.push_back({CapabilityKind::Number, 0, number});
  }
  const std::size_t valueOffsets = in.At();
  if (!in.Skip(2 * static_cast<std::size_t>(extendedStrings + names))) return std::nullopt;
  const std::size_t extendedTable = in.At();
  if (!in.Skip(static_cast<std::size_t>(extendedSize))) return std::nullopt;
  Reader itemsIn(all.substr(valueOffsets));
  // The names follow the strings present, taken as packed one after the other (the terminfo layer adds up
  // their lengths); the table holds those strings and the names.
  int namesStart = 0, present = 0;
  for (int i = 0; i < extendedStrings; ++i) {
    int offset = 0;
    std::int32_t at = -1;
    if (!itemsIn.Short(offset) || !StringAt(all, extendedTable, extendedSize, offset, at)) return std::nullopt;
    d.extended_.push_back({CapabilityKind::String, 0, at});
    if (at < 0) continue;
    ++present;
    namesStart += static_cast<int>(std::strlen(all.data() + static_cast<std::size_t>(at))) + 1;
  }
  if (items != present + names) return std::nullopt;

  for (Extended& extended : d.extended_) {
    int offset = 0;
    std::int32_t at = -1;
    if (!itemsIn.Short(offset) || offset < 0 ||
        !StringAt(all, extendedTable + static_cast<std::size_t>(namesStart), extendedSize - namesStart, offset, at) ||
        at < 0 || all[static_cast<std::size_t>(at)] == '\0')
      return std::nullopt;
    extended.name = static_cast<std::uint16_t>(at);
  }
  // Found by name through slots: each name hashes to its first slot, a taken slot passes it on to the next;
  // of one name (and kind) the first stands.
  std::size_t slots = 16;
  while (slots < 2 * d.extended_.size()) slots *= 2;
  d.extendedSlots_.assign(slots, 0);
  for (std::size_t i = 0; i < d.extended_.size(); ++i) {
    const Extended& extended = d.extended_[i];
    if (d.FindExtended(extended.kind, d.NameOf(extended)) != nullptr) continue;
    std::size_t slot = CapabilityHash(d.NameOf(extended)) & (slots - 1);
    while (d.extendedSlots_[slot] != 0) slot = (slot + 1) & (slots - 1);
    d.extendedSlots_[slot] = static_cast<std::uint16_t>(i + 1);
  }
  return d;
}

const CompiledDescription::Extended* CompiledDescription::FindExtended(CapabilityKind kind,
                                                                       std::string_view name) const {
  if (extendedSlots_.empty()) return nullptr;
  const std::size_t mask = extendedSlots_.size() - 1;

  for (std::size_t slot = CapabilityHash(name) & mask; extendedSlots_[slot] != 0; slot = (slot + 1) & mask) {
    const Extended& extended = extended_[extendedSlots_[slot] - 1u];
    if (extended.kind == kind && NameOf(extended) == name) return &extended;
  }
  return nullptr;
}

const char* CompiledDescription::String(std::string_view name) const {
  if (const int standard = StandardCapability(CapabilityKind::String, name); standard >= 0) {
    const std::uint16_t at = strings_[static_cast<std::size_t>(standard)];
    return at == kAbsent ? nullptr : bytes_.data() + at;
  }
  const Extended* extended = FindExtended(CapabilityKind::String, name);
  return extended == nullptr || extended->value < 0 ? nullptr : bytes_.data() + extended->value;
}

int CompiledDescription::Number(std::string_view name) const {
  if (const int standard = StandardCapability(CapabilityKind::Number, name); standard >= 0)
    return numbers_[static_cast<std::size_t>(standard)];
  const Extended* extended = FindExtended(CapabilityKind::Number, name);
  return extended == nullptr ? -1 : extended->value;
}

bool CompiledDescription::Flag(std::string_view name) const {
  if (const int standard = StandardCapability(CapabilityKind::Flag, name); standard >= 0)
    return flags_[static_cast<std::size_t>(standard)];
  const Extended* extended = FindExtended(CapabilityKind::Flag, name);
  return extended != nullptr && extended->value > 0;
}

}  // namespace tolvex::platform
