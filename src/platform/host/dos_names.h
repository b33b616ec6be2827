#pragma once
// DOS-style file names on the host, the one rule every program here resolves names by:
// - `\` and `/` both separate directories, and a drive prefix such as `C:` names the current drive;
// - names are upper-cased, as DOS takes them; where the name as the operator typed it is known, a path
//   component that the host has exactly as typed is taken so, at every step of the path;
// - otherwise a component with an exact match on the host (in upper case) is taken as it is; one without is
//   matched without regard to case, and of several such matches the first in byte order wins;
// - wildcards (`*`, `?`) match names as DOS matches them, upper and lower case alike.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_files.h"

namespace tolvex::platform {

struct DosName {
  bool absolute = false;
  std::vector<std::string> components;
  bool trailingSeparator = false;
  // The components as they were typed, before upper-casing: one for each, or none when not known.
  std::vector<std::string> typed;
};
DosName SplitDosName(std::string_view name);
// A name as the operator typed it: its components upper-cased, and as typed.
DosName SplitTypedDosName(std::string_view typed);

// Equal but for the case of the letters a to z.
bool SameName(std::string_view a, std::string_view b);
// Whether a file name matches a DOS wildcard pattern.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

std::string JoinPath(const std::string& directory, const std::string& name);

// The names of one directory, read from the host and kept: a name looked up again soon after (a file's
// name checked, then opened) is resolved from them without reading the directory again, as long as it
// provably has not changed since. A directory's change time moves with every name made, taken away or
// renamed in it; so the names are taken again unless that time is what it was when they were read, and
// was then older than the reading by more than any host's time stamps are coarse.
class DirectoryNames {
 public:
  explicit DirectoryNames(HostFileSystem& host) : host_(host) {}
  // The directory's names without "." and "..", in no particular order: 0, or the host's -errno. `names`
  // stays good until the next call.
  int Read(const std::string& path, const std::vector<std::string>*& names);
  // Whether names of this directory are held that Read may give again (after its one look at the directory).
  bool Held(const std::string& path) const { return reusable_ && path == path_; }

 private:
  static constexpr std::int64_t kCoarsestTimeStamp = 3'000'000'000;  // FAT's 2 seconds, and some to spare
  HostFileSystem& host_;
  std::string path_;
  std::vector<std::string> names_;
  HostStat directory_;
  bool reusable_ = false;
};

struct ResolvedName {
  std::string path;
  bool directoryMissing = false;  // a directory on the way does not exist
};
// The host path of a name's components, from `currentDirectory` unless the name is absolute; directories
// are read through `directories` (through a fresh one when none is given).
ResolvedName ResolveDosName(HostFileSystem& host, const std::string& currentDirectory, const DosName& name);
ResolvedName ResolveDosName(HostFileSystem& host, const std::string& currentDirectory, const DosName& name,
                            DirectoryNames& directories);

}  // namespace tolvex::platform
