#pragma once
// A compiled terminal description as the terminal database stores it (terminfo(5)'s binary form: the
// legacy layout and the extended one after it, with 16-bit or 32-bit numbers), read from the file's bytes
// into tables of its own. Standard capabilities are found by their position, extended ones by name.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/capability_names.h"

namespace tolvex::platform {

class CompiledDescription {
 public:
  // The largest description the database holds (its offsets are 16-bit).
  static constexpr std::size_t kLargest = 32768;

  // None when the bytes are not a description that reads whole: any count, offset or value outside what
  // the format allows, a string without its end, a name that is empty.
  static std::optional<CompiledDescription> Parse(std::string bytes);

  // Absent and cancelled capabilities alike: nullptr, -1, false. A standard name is never looked for among
  // the extended ones.
  const char* String(std::string_view name) const;
  int Number(std::string_view name) const;
  bool Flag(std::string_view name) const;

 private:
  static constexpr std::uint16_t kAbsent = 0xFFFF;
  struct Extended {
    CapabilityKind kind;
    std::uint16_t name;  // offset of the name in bytes_
    std::int32_t value;  // a flag (0, 1), a number, or a string's offset in bytes_; -1 when absent
  };
  CompiledDescription() = default;
  std::string_view NameOf(const Extended& extended) const { return bytes_.data() + extended.name; }
  const Extended* FindExtended(CapabilityKind kind, std::string_view name) const;

  std::string bytes_;
  std::array<std::uint16_t, kStandardStrings> strings_{};  // offsets in bytes_, kAbsent
  std::array<std::int32_t, kStandardNumbers> numbers_{};
  std::array<bool, kStandardFlags> flags_{};
  std::vector<Extended> extended_;            // in the file's order
  std::vector<std::uint16_t> extendedSlots_;  // 1 + an index in extended_, by the name's hash; 0 for none
};

}  // namespace tolvex::platform
