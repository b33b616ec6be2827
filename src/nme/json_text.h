#pragma once
// The pieces of nme's JSON output.
#include <string>
#include <string_view>

namespace tolvex::nme {

// A name from a channel file (code page 437 bytes) as a JSON string, quotes included: UTF-8, with the
// control bytes as \u00NN.
std::string JsonName(std::string_view cp437);
// Bytes as lower-case hexadecimal digits, two to a byte.
std::string HexBytes(std::string_view bytes);

}  // namespace tolvex::nme
