#pragma once
// Whether a channel's name answers a search: the text anywhere in it, upper and lower case alike (the
// letters a to z and the accented letters code page 437 has in both cases), or exactly the whole name.
#include <string>
#include <string_view>

namespace tolvex::nme {

class NameSearch {
 public:
  // The text in code page 437, not empty.
  NameSearch(std::string_view text, bool exact);
  bool Answers(std::string_view name) const;

 private:
  std::string text_;  // folded to upper case unless exact
  bool exact_;
};

}  // namespace tolvex::nme
