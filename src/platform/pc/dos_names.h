#pragma once
// DOS-style file names on the host, the one rule every program here resolves names by:
// - `\` and `/` both separate directories, and a drive prefix such as `C:` names the current drive;
// - a path component with an exact match on the host is taken as it is; one without is matched without
//   regard to case, and of several such matches the first in byte order wins;
// - wildcards (`*`, `?`) match names as DOS matches them, upper and lower case alike.
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/host_files.h"

namespace tolvex::platform {

struct DosName {
  bool absolute = false;
  std::vector<std::string> components;
  bool trailingSeparator = false;
};
DosName SplitDosName(std::string_view name);

// Equal but for the case of the letters a to z.
bool SameName(std::string_view a, std::string_view b);
// Whether a file name matches a DOS wildcard pattern.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

std::string JoinPath(const std::string& directory, const std::string& name);

struct ResolvedName {
  std::string path;
  bool directoryMissing = false;  // a directory on the way does not exist
};
// The host path of a name's components, from `currentDirectory` unless the name is absolute.
ResolvedName ResolveDosName(HostFileSystem& host, const std::string& currentDirectory, const DosName& name);

}  // namespace tolvex::platform
