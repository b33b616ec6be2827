// Descriptions read from the terminal database by ourselves are exactly what the terminfo layer reads from
// the same files: every capability of every description the system holds, standard and extended, and of
// damaged copies of one; and a description found by the search is the one the terminfo layer finds.
#include "platform/terminal/compiled_description.h"

#include <gtest/gtest.h>
#include <term.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/terminal/capability_names.h"
#include "platform/terminal/terminal_description.h"

#include "support/temp_dir.h"

namespace tolvex::platform {
namespace {

namespace fs = std::filesystem;

bool Present(const char* text) { return text != nullptr && text != reinterpret_cast<const char*>(-1); }

bool inChild = false;  // in the child process of a death test

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                              "/usr/lib/terminfo"};

// The bytes of the system's description of a type; empty when it has none.
std::string SystemDescription(const std::string& type) {
  for (const char* directory : kSystemDirectories)
    if (std::string bytes = Bytes(fs::path(directory) / type.substr(0, 1) / type); !bytes.empty()) return bytes;
  return {};
}

// The environment variables the search looks at, set for one test and given back afterwards.
class Environment {
 public:
  Environment() {
    for (const char* name : kNames)
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
  }
  ~Environment() {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  void Unset(const char* name) { unsetenv(name); }

 private:
  static constexpr const char* kNames[] = {"TERMINFO", "TERMINFO_DIRS", "HOME", "CC"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Every capability the terminfo layer knows for the description now current (standard and extended).
struct Capabilities {
  std::vector<std::string> flags, numbers, strings;
};
Capabilities NamesOf(TERMINAL* terminal) {
  Capabilities names;
  for (const std::string_view name : StandardCapabilities(CapabilityKind::Flag)) names.flags.emplace_back(name);
  for (const std::string_view name : StandardCapabilities(CapabilityKind::Number)) names.numbers.emplace_back(name);
  for (const std::string_view name : StandardCapabilities(CapabilityKind::String)) names.strings.emplace_back(name);
  const auto* type = reinterpret_cast<const TERMTYPE*>(terminal);
  const unsigned flags = type->ext_Booleans, numbers = type->ext_Numbers, strings = type->ext_Strings;
  for (unsigned i = 0; i < flags + numbers + strings; ++i) {
    const std::string name = type->ext_Names[i];
    if (i < flags) names.flags.push_back(name);
    else if (i < flags + numbers) names.numbers.push_back(name);
    else names.strings.push_back(name);
  }
  names.strings.emplace_back("no-such-name");
  return names;
}

// What the terminfo layer reads for `type` from `directory` alone, against what `read` gives for each name;
// false (with the differences reported) when they differ or the terminfo layer cannot read it.
// A difference, as a test failure; in a child process of a death test, on its standard error.
void Differs(const std::string& what) {
  if (inChild) std::fprintf(stderr, "%s\n", what.c_str());
  else ADD_FAILURE() << what;
}

template <typename Read>
bool SameAsTerminfoLayer(const std::string& type, const Read& read, const std::string& where) {
  int error = 0;
  if (setupterm(type.c_str(), 1, &error) != 0) {
    Differs(where + ": the terminfo layer cannot read it");
    return false;
  }
  TERMINAL* const terminal = cur_term;
  const Capabilities names = NamesOf(terminal);
  bool same = true;
  for (const std::string& name : names.flags) {
    set_curterm(terminal);
    const bool expected = tigetflag(name.c_str()) > 0;
    if (read.Flag(name.c_str()) != expected) {
      Differs(where + ": flag " + name);
      same = false;
    }
  }
  for (const std::string& name : names.numbers) {
    // The terminfo layer gives the size of the terminal it was set up on for these.
    if (name == "cols" || name == "lines") continue;
    set_curterm(terminal);
    const int number = tigetnum(name.c_str());
    if (read.Number(name.c_str()) != (number >= 0 ? number : -1)) {
      Differs(where + ": number " + name);
      same = false;
    }
  }
  for (const std::string& name : names.strings) {
    set_curterm(terminal);
    const char* text = tigetstr(name.c_str());
    const std::string expected = Present(text) ? text : "";
    if (read.String(name.c_str()) != expected) {
      Differs(where + ": string " + name);
      same = false;
    }
  }
  del_curterm(terminal);
  return same;
}

// The parsed description in the shape SameAsTerminfoLayer asks of it.
struct Parsed {
  const CompiledDescription& d;
  bool Flag(const char* name) const { return d.Flag(name); }
  int Number(const char* name) const { return d.Number(name); }
  std::string String(const char* name) const {
    const char* text = d.String(name);
    return text != nullptr ? text : "";
  }
};
struct Loaded {
  const TerminalDescription& d;
  bool Flag(const char* name) const { return d.Flag(name); }
  int Number(const char* name) const { return d.Number(name); }
  std::string String(const char* name) const { return d.RawString(name); }
};

TEST(CapabilityNames, TheTerminfoLayersOwnInTheirOrder) {
  const struct {
    CapabilityKind kind;
    NCURSES_CONST char* const* names;
    std::size_t count;
  } kinds[] = {{CapabilityKind::Flag, boolnames, BOOLCOUNT},
               {CapabilityKind::Number, numnames, NUMCOUNT},
               {CapabilityKind::String, strnames, STRCOUNT}};
  for (const auto& kind : kinds) {
    const auto ours = StandardCapabilities(kind.kind);
    ASSERT_EQ(ours.size(), kind.count);
    for (std::size_t i = 0; i < kind.count; ++i) {
      EXPECT_EQ(ours[i], kind.names[i]);
      EXPECT_EQ(StandardCapability(kind.kind, kind.names[i]), static_cast<int>(i)) << kind.names[i];
    }
    EXPECT_EQ(StandardCapability(kind.kind, "no-such-name"), -1);
    EXPECT_EQ(StandardCapability(kind.kind, ""), -1);
  }
}

TEST(CompiledDescription, EveryDescriptionOfTheSystemAsTheTerminfoLayerReadsIt) {
  Environment environment;
  environment.Unset("TERMINFO_DIRS");
  environment.Unset("CC");
  int compared = 0;
  for (const char* directory : kSystemDirectories) {
    std::error_code error;
    if (!fs::is_directory(directory, error)) continue;
    // Only this directory is searched first: the terminfo layer reads the same file.
    environment.Set("TERMINFO", directory);
    for (const auto& entry : fs::recursive_directory_iterator(directory, error)) {
      if (!entry.is_regular_file() || entry.path().parent_path().parent_path() != directory) continue;
      const std::string type = entry.path().filename().string();
      if (entry.path().parent_path().filename().string() != type.substr(0, 1)) continue;
      const auto parsed = CompiledDescription::Parse(Bytes(entry.path()));
      ASSERT_TRUE(parsed) << entry.path();
      // The terminfo layer refuses generic and hard-copy terminals; they are left to it.
      if (parsed->Flag("gn") || parsed->Flag("hc")) {
        int refused = 0;
        TERMINAL* const before = cur_term;
        EXPECT_NE(setupterm(type.c_str(), 1, &refused), 0) << entry.path();
        if (cur_term != before) del_curterm(cur_term);

        continue;
      }
      SameAsTerminfoLayer(type, Parsed{*parsed}, entry.path().string());
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

TEST(CompiledDescription, DamagedCopiesReadAsTheTerminfoLayerReadsThemOrNotAtAll) {
  const std::string original = SystemDescription("xterm-256color");
  if (original.empty()) GTEST_SKIP() << "no xterm-256color description";
  const tolvex::testing::TempDir scratch;
  const fs::path& directory = scratch.Path();
  fs::create_directories(directory / "d");
  Environment environment;
  environment.Unset("TERMINFO_DIRS");
  environment.Unset("CC");
  environment.Set("TERMINFO", directory.string());
  std::mt19937 random(20);
  int read = 0;
  for (int copy = 0; copy < 600; ++copy) {
    std::string bytes = original;
    // Mostly the counts and offsets, where a reader goes astray: those of the legacy part at the start,
    // those of the extended part in the last third; sometimes anywhere.
    const int changes = 1 + copy % 3;
    for (int i = 0; i < changes; ++i) {
      const std::size_t from = copy % 4 == 1 ? bytes.size() * 2 / 3 : 0;
      const std::size_t to = copy % 4 == 0 ? 64 : copy % 4 == 1 ? from + 400 : bytes.size();
      const std::size_t at = from + random() % (std::min(to, bytes.size()) - from);
      bytes[at] = static_cast<char>(copy % 5 == 0 ? 0xFF : copy % 5 == 1 ? 0xFE : random() % 256);
    }

    if (copy % 7 == 0) bytes.resize(random() % bytes.size());
    const auto parsed = CompiledDescription::Parse(bytes);
    if (!parsed || parsed->Flag("gn") || parsed->Flag("hc")) continue;
    { std::ofstream(directory / "d" / "damaged", std::ios::binary) << bytes; }

    SameAsTerminfoLayer("damaged", Parsed{*parsed}, "copy " + std::to_string(copy));
    ++read;
  }
  EXPECT_GT(read, 0);
}

TEST(TerminalDescription, FoundWhereTheTerminfoLayerFindsIt) {
  // Two directories that name other descriptions xterm-256color, and the system's own.
  const tolvex::testing::TempDir scratch;
  const fs::path& root = scratch.Path();
  const std::string vt100 = SystemDescription("vt100"), linux = SystemDescription("linux");
  if (vt100.empty() || linux.empty()) GTEST_SKIP() << "no vt100 or linux description";
  for (const auto& [directory, bytes] : {std::pair{root / "named", vt100}, {root / "home" / ".terminfo", linux}}) {
    fs::create_directories(directory / "x");
    std::ofstream(directory / "x" / "xterm-256color", std::ios::binary) << bytes;
  }
  fs::create_directories(root / "empty");
  fs::create_directories(root / "nohome");
  std::ofstream(root / "afile") << "not a directory";
  const std::string named = (root / "named").string(), home = (root / "home").string();
  const std::string empty = (root / "empty").string(), nohome = (root / "nohome").string();
  const std::string afile = (root / "afile").string();
  const struct {
    const char* what;
    std::optional<std::string> terminfo, home, dirs;
  } cases[] = {
      {"the system's", std::nullopt, nohome, std::nullopt},
      {"TERMINFO's first", named, home, std::nullopt},
      {"~/.terminfo before the system's", std::nullopt, home, std::nullopt},
      {"an empty TERMINFO directory, then ~/.terminfo", empty, home, std::nullopt},
      {"TERMINFO a file", afile, nohome, std::nullopt},
      {"TERMINFO_DIRS", std::nullopt, nohome, named + "::" + empty},
      {"no HOME", std::nullopt, std::nullopt, std::nullopt},
  };
  // Searched as an ordinary user searches: whether the superuser's environment counts is left to the
  // terminfo layer.
  EXPECT_EXIT(
      {
        inChild = true;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
        bool same = true;
        for (const auto& c : cases) {
          Environment environment;
          environment.Unset("CC");
          if (c.terminfo) environment.Set("TERMINFO", *c.terminfo);
          else environment.Unset("TERMINFO");
          if (c.home) environment.Set("HOME", *c.home);
          else environment.Unset("HOME");
          if (c.dirs) environment.Set("TERMINFO_DIRS", *c.dirs);
          else environment.Unset("TERMINFO_DIRS");
          auto loaded = TerminalDescription::Load("xterm-256color");
          same = std::holds_alternative<TerminalDescription>(loaded) &&
                 SameAsTerminfoLayer("xterm-256color", Loaded{std::get<TerminalDescription>(loaded)}, c.what) && same;
        }
        std::_Exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TerminalDescription, RefusedAsTheTerminfoLayerRefusesIt) {
  Environment environment;
  environment.Unset("TERMINFO");
  environment.Unset("TERMINFO_DIRS");
  for (const char* type : {"no-such-terminal", "x/../xterm", "..", "xterm-256color"}) {
    int error = 0;
    const bool readable = setupterm(type, 1, &error) == 0;
    if (readable) del_curterm(cur_term);
    EXPECT_EQ(std::holds_alternative<TerminalDescription>(TerminalDescription::Load(type)), readable) << type;
  }
}

// A file where the description should be that does not read whole is refused in words that name it, and
// never handed to the terminfo layer: some such files make it free memory twice. Each case is loaded in a
// child process, as the user the tests run as and, for the superuser, as an ordinary user too, so that a
// terminfo layer that crashes on one fails only that case.
TEST(TerminalDescription, AMalformedDescriptionIsRefusedAndNeverHandedToTheTerminfoLayer) {
  const std::string xterm = SystemDescription("xterm-256color");
  if (xterm.empty()) GTEST_SKIP() << "no xterm-256color description";
  const tolvex::testing::TempDir scratch;
  const fs::path& root = scratch.Path();
  // Readable by the ordinary user that the superuser's child becomes.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::create_directories(root / "t");
  fs::create_directories(root / "nohome");
  const std::string type = "tolvex-malformed", path = (root / "t" / type).string();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      // 28 bytes: a header, and extended counts that run past the end.
      {"counts past the end",
       std::string("\x1a\x01\0\0\x01\0\0\0\0\0\x02\0x\0\0\0\0\0\0\0\x06\0\x04\0\x06\0\x0a\0", 28)},
      {"a description cut short", xterm.substr(0, xterm.size() / 2)},
      {"an empty file", ""},
      {"larger than a description can be", xterm + std::string(CompiledDescription::kLargest, '\0')},
  };
  const std::string expected = "cannot drive a terminal of type \"" + type + "\": its description " + path +
                               " is damaged (it does not read as a compiled terminal description)";
  for (const auto& c : cases) {
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    EXPECT_EXIT(
        {
          Environment environment;
          environment.Unset("TERMINFO_DIRS");
          environment.Unset("CC");
          environment.Set("TERMINFO", root.string());
          environment.Set("HOME", (root / "nohome").string());
          for (const bool ordinary : {false, geteuid() == 0}) {
            if (ordinary && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
            const auto loaded = TerminalDescription::Load(type);
            const auto* refused = std::get_if<std::string>(&loaded);
            if (refused == nullptr || *refused != expected) {
              std::fprintf(stderr, "%s: %s\n", ordinary ? "as an ordinary user" : "as this user",
                           refused != nullptr ? refused->c_str() : "read as a description");
              std::_Exit(1);
            }
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
  }
}

}  // namespace
}  // namespace tolvex::platform
