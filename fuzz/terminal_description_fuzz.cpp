// The reader of compiled terminal descriptions, on arbitrary bytes. A description it accepts has every
// string inside its bytes, ending in a zero byte there: each standard string, and each extended one found
// by a name the bytes hold. Its numbers are -1 (absent) or more, and nothing larger than the largest
// description the database holds is accepted.
//
// Input: the description's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_input.h"
#include "platform/terminal/capability_names.h"
#include "platform/terminal/compiled_description.h"

namespace {

namespace platform = tolvex::platform;
using platform::CapabilityKind;
using platform::CompiledDescription;
using tolvex::fuzzing::Require;

// Where the reader keeps the bytes it was given.
struct Bytes {
  const char* first;
  const char* end;
};

void RequireInside(const char* string, const Bytes& bytes) {
  if (string == nullptr) return;
  Require(string >= bytes.first && string < bytes.end, "a string outside the description's bytes");
  const auto room = static_cast<std::size_t>(bytes.end - string);
  Require(strnlen(string, room) < room, "a string that does not end inside the description's bytes");
}

// Every name the bytes could hold for an extended capability: each run of printable characters that
// ends in a zero byte.
template <typename Visit>
void EachNameIn(std::string_view bytes, Visit visit) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0 && i > start && i - start <= 32) visit(bytes.substr(start, i - start));
    if (c <= 0x20 || c >= 0x7F) start = i + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Parse keeps the bytes it is given. A string on the heap hands its buffer over when it is moved, so what
  // the reader keeps is this buffer (reserved, so that a short one is on the heap too).
  std::string given;
  given.reserve(std::max<std::size_t>(size, 64));
  given.assign(input);
  const Bytes bytes{given.data(), given.data() + given.size()};
  const auto description = CompiledDescription::Parse(std::move(given));
  if (!description) return 0;
  Require(size <= CompiledDescription::kLargest, "a description larger than the database holds");

  for (const std::string_view name : platform::StandardCapabilities(CapabilityKind::String))
    RequireInside(description->String(name), bytes);
  for (const std::string_view name : platform::StandardCapabilities(CapabilityKind::Number))
    Require(description->Number(name) >= -1, "a number below -1");
  EachNameIn(input, [&](std::string_view name) {
    RequireInside(description->String(name), bytes);
    Require(description->Number(name) >= -1, "an extended number below -1");
  });
  return 0;
}
