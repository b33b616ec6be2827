#pragma once
// nme's output kept in a string, for the tests and the fuzz target; it can fail as a full disk behind
// standard output would.
#include <cerrno>
#include <string>
#include <string_view>

#include "nme/text_out.h"

namespace tolvex::testing {

class StringOut final : public nme::TextOut {
 public:
  void Write(std::string_view text) override { text_ += text; }
  int Flush() override { return error; }
  const std::string& Text() const { return text_; }
  int error = 0;  // what Flush answers: ENOSPC as a full disk

 private:
  std::string text_;
};

}  // namespace tolvex::testing
