#pragma once
// Where nme's text goes: standard output and standard error through the host. Kept apart from iostreams,
// whose start-up alone would take more memory than the whole run of nme.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host_files.h"

namespace tolvex::nme {

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void Write(std::string_view text) = 0;
  // Sends what is kept back: 0, or the host's error (an errno value) when anything written so far did not
  // go through.
  virtual int Flush() = 0;
};

inline TextOut& operator<<(TextOut& out, std::string_view text) {
  out.Write(text);
  return out;
}
inline TextOut& operator<<(TextOut& out, char c) {
  out.Write(std::string_view(&c, 1));
  return out;
}
inline TextOut& operator<<(TextOut& out, std::int64_t number) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.Write(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
  return out;
}
inline TextOut& operator<<(TextOut& out, std::uint64_t number) { return out << static_cast<std::int64_t>(number); }
inline TextOut& operator<<(TextOut& out, int number) { return out << static_cast<std::int64_t>(number); }

// Text kept in memory, to be written whole later (the list that edit hands the editor and keeps as the base).
class TextBuffer final : public TextOut {
 public:
  void Write(std::string_view text) override { text_ += text; }
  int Flush() override { return 0; }
  const std::string& Text() const { return text_; }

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
  int Flush() override;

 private:
  void Send(std::string_view text);

  static constexpr std::size_t kPieceBytes = 64 * 1024;
  platform::HostFileSystem& host_;
  int fd_;
  std::size_t kept_ = 0;
  int error_ = 0;
  std::array<char, kPieceBytes> piece_;  // left unset: only what is kept is sent
};

}  // namespace tolvex::nme
