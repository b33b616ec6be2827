#pragma once
// Where nme's text goes: standard output and standard error through the host, or a string in tests. Kept
// apart from iostreams, whose start-up alone would take more memory than the whole run of nme.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host_files.h"

namespace tolvex::nme {

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void Write(std::string_view text) = 0;
  // Sends what is kept back; false when anything written so far did not go through.
  virtual bool Flush() = 0;
};

inline TextOut& operator<<(TextOut& out, std::string_view text) {
  out.Write(text);
  return out;
}
inline TextOut& operator<<(TextOut& out, char c) {
  out.Write(std::string_view(&c, 1));
  return out;
}
inline TextOut& operator<<(TextOut& out, std::uint64_t number) {
  out.Write(std::to_string(number));
  return out;
}
inline TextOut& operator<<(TextOut& out, int number) {
  out.Write(std::to_string(number));
  return out;
}

// A string that keeps everything written.
class StringOut final : public TextOut {
 public:
  void Write(std::string_view text) override { text_ += text; }
  bool Flush() override { return !failing; }
  const std::string& Text() const { return text_; }
  bool failing = false;  // for tests: as a full disk behind standard output

 private:
  std::string text_;
};

// A descriptor of the host (standard output, standard error), written in large pieces.
class HostOut final : public TextOut {
 public:
  HostOut(platform::HostFileSystem& host, int fd) : host_(host), fd_(fd) {}
  ~HostOut() override { Flush(); }
  HostOut(const HostOut&) = delete;
  HostOut& operator=(const HostOut&) = delete;
  void Write(std::string_view text) override;
  bool Flush() override;

 private:
  platform::HostFileSystem& host_;
  int fd_;
  std::string kept_;
  bool failed_ = false;
};

}  // namespace tolvex::nme
