#pragma once
// The standard capabilities of the terminal database, by kind, in the order in which a compiled
// description stores them (the order of terminfo(5) and term.h), and each name's position found without a
// search of them all: the table that finds them is made when the program is built.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolvex::platform {

enum class CapabilityKind : unsigned char { Flag, Number, String };

inline constexpr std::size_t kStandardFlags = 44, kStandardNumbers = 39, kStandardStrings = 414;

std::span<const std::string_view> StandardCapabilities(CapabilityKind kind);
// The position of a standard capability of that kind among StandardCapabilities(kind); -1 for any other name.
int StandardCapability(CapabilityKind kind, std::string_view name);

// A capability name's hash (FNV-1a), for tables that find names without comparing them all.
constexpr std::uint32_t CapabilityHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

}  // namespace tolvex::platform
