#include "platform/terminal/terminal_description.h"

// term.h defines a macro for every capability name; nothing below may be named like one.
#include <fcntl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/terminal/compiled_description.h"

namespace tolvex::platform {
namespace {

bool Present(const char* text) { return text != nullptr && text != reinterpret_cast<const char*>(-1); }

// Where the terminal database keeps its descriptions when the environment names no other place, in the
// order the terminfo layer was built to search them; empty when that is not known.
constexpr std::string_view kSystemDirectories = TOLVEX_TERMINFO_DIRS;

enum class Looked { Read, NotThere, Unsure };

// The compiled description of `type` in one directory of the database (DIRECTORY/first letter/TYPE): an
// ordinary file is read whole, or as far as a byte past the largest description there can be.
Looked ReadFrom(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Looked::NotThere : Looked::Unsure;
  struct stat st {};
  Looked looked = Looked::Unsure;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.assign(std::min(static_cast<std::uint64_t>(st.st_size), std::uint64_t{CompiledDescription::kLargest + 1}),
                 '\0');
    std::size_t done = 0;
    looked = Looked::Read;
    while (done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) looked = Looked::Unsure;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  close(fd);
  return looked;
}

// A file where the type's description should be that holds none our reader can read.
struct Malformed {
  std::string path;
};
// What the search of the database gives: the description read by ourselves, a malformed one (never handed
// to the terminfo layer, which is not safe on every malformed file), or nothing, when the terminfo layer
// is to look.
using Searched = std::variant<std::monostate, CompiledDescription, Malformed>;

// The description read from the terminal database ourselves, where the search is the plain one: the
// directory TERMINFO names, ~/.terminfo, then the system's; the first that holds the type is read. The
// terminfo layer looks instead whenever it could see the database otherwise: a privileged run (which does
// not trust the environment), TERMINFO_DIRS or an encoded TERMINFO, a place that is not a directory
// (another form of database) or cannot be read, a type not found, a description that it refuses (generic
// or hard-copy) or changes (CC).
Searched FromDatabase(const std::string& type) {
  if (kSystemDirectories.empty() || type.empty() || type == "." || type == ".." || type.find('/') != std::string::npos)
    return {};
  // Both sets of ids in two calls, not four.
  uid_t user = 0, effectiveUser = 0, savedUser = 0;
  gid_t group = 0, effectiveGroup = 0, savedGroup = 0;
  if (getresuid(&user, &effectiveUser, &savedUser) != 0 || getresgid(&group, &effectiveGroup, &savedGroup) != 0)
    return {};
  if (user != effectiveUser || group != effectiveGroup || std::getenv("TERMINFO_DIRS") != nullptr) return {};
  struct Place {
    std::string directory;
    bool fromEnvironment;
  };
  std::vector<Place> places;
  if (const char* named = std::getenv("TERMINFO"); named != nullptr) {
    const std::string_view text(named);
    if (text.empty() || text.starts_with("hex:") || text.starts_with("b64:")) return {};
    places.push_back({std::string(text), true});
  }
  if (const char* home = std::getenv("HOME"); home != nullptr)
    places.push_back({std::string(home) + "/.terminfo", true});
  for (std::size_t at = 0; at <= kSystemDirectories.size();) {
    const std::size_t end = std::min(kSystemDirectories.find(':', at), kSystemDirectories.size());
    if (end > at) places.push_back({std::string(kSystemDirectories.substr(at, end - at)), false});
    at = end + 1;
  }
  for (const Place& place : places) {
    std::string bytes;
    const std::string path = place.directory + '/' + type.front() + '/' + type;
    const Looked looked = ReadFrom(path, bytes);
    if (looked == Looked::NotThere) continue;
    if (looked == Looked::Unsure) return {};
    auto description = CompiledDescription::Parse(std::move(bytes));
    if (!description) return Malformed{path};
    // Whether the environment counts for the superuser is the terminfo layer's to say.
    if (place.fromEnvironment && (user == 0 || effectiveUser == 0)) return {};
    if (description->Flag("gn") || description->Flag("hc")) return {};
    // A one-character CC replaces the description's command character in its strings.
    if (const char* cc = std::getenv("CC"); cc != nullptr && std::strlen(cc) == 1 && description->String("cmdch"))
      return {};
    return std::move(*description);
  }
  return {};
}

}  // namespace

struct TerminalDescription::Loaded {
  // Read by ourselves, or else by the terminfo layer.
  std::optional<CompiledDescription> compiled;
  TERMINAL* terminal = nullptr;
  // The terminfo layer's extended strings by name, sorted, found by a binary search (standard ones by their
  // position): looking each one up in the terminfo layer walks all of its names every time.
  std::vector<std::pair<std::string_view, const char*>> strings;
  ~Loaded() {
    if (terminal != nullptr) del_curterm(terminal);
  }
};

namespace {

// Read-only use of the in-core description, which term.h keeps visible for it.
std::vector<std::pair<std::string_view, const char*>> ExtendedStringsOf(TERMINAL* terminal) {
  const auto* type = reinterpret_cast<const TERMTYPE*>(terminal);
  std::vector<std::pair<std::string_view, const char*>> strings;
  const unsigned standard = type->num_Strings - type->ext_Strings;
  for (unsigned i = standard; i < type->num_Strings; ++i) {
    const char* name = type->ext_Names[i - standard + type->ext_Numbers + type->ext_Booleans];
    if (name != nullptr) strings.emplace_back(name, type->Strings[i]);
  }
  // Of one name, the first stands.
  std::stable_sort(strings.begin(), strings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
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
  Searched searched = FromDatabase(type);
  if (auto* compiled = std::get_if<CompiledDescription>(&searched)) {
    auto loaded = std::make_unique<Loaded>();
    loaded->compiled = std::move(*compiled);
    return TerminalDescription(type, std::move(loaded));
  }
  if (const auto* malformed = std::get_if<Malformed>(&searched))
    return "cannot drive a terminal of type \"" + type + "\": its description " + malformed->path +
           " is damaged (it does not read as a compiled terminal description)";
  int error = 0;
  TERMINAL* const before = cur_term;
  if (setupterm(type.c_str(), STDOUT_FILENO, &error) != 0) {
    // A description it refuses (a generic or hard-copy terminal) may have been read all the same.
    if (cur_term != before) del_curterm(cur_term);
    set_curterm(before);
    return "cannot drive a terminal of type \"" + type + "\": the terminal database does not know it";
  }
  auto loaded = std::make_unique<Loaded>();
  loaded->terminal = cur_term;
  loaded->strings = ExtendedStringsOf(cur_term);

  return TerminalDescription(type, std::move(loaded));
}

TerminalDescription::TerminalDescription(std::string type, std::unique_ptr<Loaded> loaded)
    : type_(std::move(type)), loaded_(std::move(loaded)) {}
TerminalDescription::TerminalDescription(TerminalDescription&&) noexcept = default;
TerminalDescription& TerminalDescription::operator=(TerminalDescription&&) noexcept = default;
TerminalDescription::~TerminalDescription() = default;

void TerminalDescription::MakeCurrent() const {
  if (loaded_->terminal != nullptr && cur_term != loaded_->terminal) set_curterm(loaded_->terminal);
}

std::string TerminalDescription::RawString(const char* name) const {
  const std::string_view wanted(name);
  if (loaded_->compiled) {
    const char* text = loaded_->compiled->String(wanted);
    return text != nullptr ? std::string(text) : std::string();
  }
  const char* text = nullptr;
  if (const int standard = StandardCapability(CapabilityKind::String, wanted); standard >= 0) {
    const auto* type = reinterpret_cast<const TERMTYPE*>(loaded_->terminal);
    if (static_cast<unsigned>(standard) < static_cast<unsigned>(type->num_Strings - type->ext_Strings))
      text = type->Strings[standard];
  } else {
    const auto& strings = loaded_->strings;
    const auto found = std::lower_bound(strings.begin(), strings.end(), wanted,
                                        [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (found != strings.end() && found->first == wanted) text = found->second;
  }
  return Present(text) ? std::string(text) : std::string();
}

std::string TerminalDescription::String(const char* name) const { return WithoutDelays(RawString(name)); }

int TerminalDescription::Number(const char* name) const {
  if (loaded_->compiled) return loaded_->compiled->Number(name);
  MakeCurrent();
  const int number = tigetnum(name);
  return number >= 0 ? number : -1;
}

bool TerminalDescription::Flag(const char* name) const {
  if (loaded_->compiled) return loaded_->compiled->Flag(name);
  MakeCurrent();
  return tigetflag(name) > 0;
}

std::string TerminalDescription::Expand(const char* name, int first, int second) const {
  return ExpandString(RawString(name), first, second);
}

std::string TerminalDescription::ExpandString(const std::string& capability, int first, int second) const {
  if (capability.empty()) return {};
  // The expansion needs no description of its own.
  MakeCurrent();
  const char* text = tiparm(capability.c_str(), first, second);
  return text != nullptr ? WithoutDelays(text) : std::string();
}

}  // namespace tolvex::platform
