#include "platform/terminal/terminal_description.h"

// term.h defines a macro for every capability name; nothing below may be named like one.
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tolvex::platform {
namespace {

bool Present(const char* text) { return text != nullptr && text != reinterpret_cast<const char*>(-1); }

}  // namespace

struct TerminalDescription::Loaded {
  TERMINAL* terminal = nullptr;
  // The description's strings by name, sorted, found by a binary search: looking each one up in the
  // terminfo layer walks all of its names every time.
  std::vector<std::pair<std::string_view, const char*>> strings;
  ~Loaded() {
    if (terminal != nullptr) del_curterm(terminal);
  }
};

namespace {

// Read-only use of the in-core description, which term.h keeps visible for it.
std::vector<std::pair<std::string_view, const char*>> StringsOf(TERMINAL* terminal) {
  const auto* type = reinterpret_cast<const TERMTYPE*>(terminal);
  std::vector<std::pair<std::string_view, const char*>> strings;
  const unsigned standard = type->num_Strings - type->ext_Strings;
  for (unsigned i = 0; i < type->num_Strings; ++i) {
    const char* value = type->Strings[i];
    if (!Present(value)) continue;
    const char* name = i < standard && i < STRCOUNT
                           ? strnames[i]
                           : type->ext_Names[i - standard + type->ext_Numbers + type->ext_Booleans];
    if (name != nullptr) strings.emplace_back(name, value);
  }
  std::sort(strings.begin(), strings.end());
  return strings;
}

}  // namespace

std::string WithoutDelays(std::string_view capability) {
  std::string text;
  text.reserve(capability.size());
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const auto end = capability.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    text += capability[i];
  }
  return text;
}

std::variant<TerminalDescription, std::string> TerminalDescription::Load(const std::string& type) {
  if (type.empty()) return std::string("TERM is not set: the type of the terminal is unknown");
  int error = 0;
  TERMINAL* const before = cur_term;
  if (setupterm(type.c_str(), STDOUT_FILENO, &error) != 0) {
    set_curterm(before);
    return "cannot drive a terminal of type \"" + type + "\": the terminal database does not know it";
  }
  auto loaded = std::make_unique<Loaded>();
  loaded->terminal = cur_term;
  loaded->strings = StringsOf(cur_term);
  return TerminalDescription(type, std::move(loaded));
}

TerminalDescription::TerminalDescription(std::string type, std::unique_ptr<Loaded> loaded)
    : type_(std::move(type)), loaded_(std::move(loaded)) {}
TerminalDescription::TerminalDescription(TerminalDescription&&) noexcept = default;
TerminalDescription& TerminalDescription::operator=(TerminalDescription&&) noexcept = default;
TerminalDescription::~TerminalDescription() = default;

void TerminalDescription::MakeCurrent() const {
  if (cur_term != loaded_->terminal) set_curterm(loaded_->terminal);
}

std::string TerminalDescription::RawString(const char* name) const {
  const std::string_view wanted(name);
  const auto& strings = loaded_->strings;
  const auto found = std::lower_bound(strings.begin(), strings.end(), wanted,
                                      [](const auto& entry, std::string_view key) { return entry.first < key; });
  return found != strings.end() && found->first == wanted ? std::string(found->second) : std::string();
}

std::string TerminalDescription::String(const char* name) const { return WithoutDelays(RawString(name)); }

int TerminalDescription::Number(const char* name) const {
  MakeCurrent();
  const int number = tigetnum(name);
  return number >= 0 ? number : -1;
}

bool TerminalDescription::Flag(const char* name) const {
  MakeCurrent();
  return tigetflag(name) > 0;
}

std::string TerminalDescription::Expand(const char* name, int first, int second) const {
  return ExpandString(RawString(name), first, second);
}

std::string TerminalDescription::ExpandString(const std::string& capability, int first, int second) const {
  if (capability.empty()) return {};
  MakeCurrent();
  const char* text = tiparm(capability.c_str(), first, second);
  return text != nullptr ? WithoutDelays(text) : std::string();
}

}  // namespace tolvex::platform
