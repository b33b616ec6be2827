#pragma once
// The terminal's description from the terminal database, read once and kept for the run: its strings with
// their delays taken out, its numbers and flags, and its parameterised strings expanded. Where the search
// is the plain one the compiled description is read by ourselves (one file, no copy of every capability);
// otherwise, and for every expansion, through the terminfo layer of ncurses, which no other code touches.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tolvex::platform {

class TerminalDescription {
 public:
  // Reads the description of `type`; on failure, why it cannot be used (in plain words, `type` as given).
  static std::variant<TerminalDescription, std::string> Load(const std::string& type);

  TerminalDescription(TerminalDescription&&) noexcept;
  TerminalDescription& operator=(TerminalDescription&&) noexcept;
  ~TerminalDescription();

  const std::string& Type() const { return type_; }
  // A string capability without its delays ("$<5>"); empty when the description lacks it.
  std::string String(const char* name) const;
  // A string capability exactly as described (for key strings); empty when absent.
  std::string RawString(const char* name) const;
  // A numeric capability, -1 when absent.
  int Number(const char* name) const;
  bool Flag(const char* name) const;
  // A parameterised string with up to two parameters, expanded, without its delays; empty when absent.
  std::string Expand(const char* name, int first, int second = 0) const;
  std::string ExpandString(const std::string& capability, int first, int second = 0) const;

 private:
  struct Loaded;
  explicit TerminalDescription(std::string type, std::unique_ptr<Loaded> loaded);
  void MakeCurrent() const;

  std::string type_;
  std::unique_ptr<Loaded> loaded_;
};

// A capability's text without the delays that terminfo writes as "$<n>" (padding for terminals of old).
std::string WithoutDelays(std::string_view capability);

}  // namespace tolvex::platform
