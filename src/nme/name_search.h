#pragma once
// Whether a channel's name answers a search: the text anywhere in it, upper and lower case alike (the
// letters a to z and the accented letters code page 437 has in both cases), or exactly the whole name.
#include <string_view>

namespace tolvex::nme {

bool NameHolds(std::string_view name, std::string_view text);
bool NameIs(std::string_view name, std::string_view text);

}  // namespace tolvex::nme
