#pragma once
// The standard capabilities of the terminal database, by kind, in the order in which a compiled
// description stores them (the order of terminfo(5) and term.h), and each name's position found without a
// search of them all: the names are sorted once, when the program is built.
#include <cstddef>
#include <span>
#include <string_view>

namespace tolvex::platform {

enum class CapabilityKind : unsigned char { Flag, Number, String };

inline constexpr std::size_t kStandardFlags = 44, kStandardNumbers = 39, kStandardStrings = 414;

std::span<const std::string_view> StandardCapabilities(CapabilityKind kind);
// The position of a standard capability of that kind among StandardCapabilities(kind); -1 for any other name.
int StandardCapability(CapabilityKind kind, std::string_view name);

}  // namespace tolvex::platform
