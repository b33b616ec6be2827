#include "platform/host/dos_names.h"

#include <algorithm>
#include <optional>

#include "text/pc_text.h"

namespace tolvex::platform {
namespace {

bool SameLetter(char a, char b) { return text::UpperCase(a) == text::UpperCase(b); }

// `*` any run of characters, `?` exactly one.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

DosName SplitDosName(std::string_view name) {
  DosName out;
  // Any drive names the current one.
  if (name.size() >= 2 && name[1] == ':' && text::UpperCase(name[0]) >= 'A' && text::UpperCase(name[0]) <= 'Z')
    name.remove_prefix(2);
  out.absolute = !name.empty() && IsSeparator(name.front());
  out.trailingSeparator = !name.empty() && IsSeparator(name.back());
  std::string part;
  for (const char c : name) {
    if (IsSeparator(c)) {
      if (!part.empty()) out.components.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.components.push_back(std::move(part));
  return out;
}

DosName SplitTypedDosName(std::string_view typed) {
  DosName name = SplitDosName(typed);
  name.typed = name.components;
  for (std::string& part : name.components) part = text::UpperCase(part);
  return name;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetter);
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  // "NAME.*" also takes NAME without any extension, as DOS does; "NAME." takes only names without one.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      Glob(pattern.substr(0, pattern.size() - 2), name))
    return true;
  if (!pattern.empty() && pattern.back() == '.' && pattern.find_first_not_of('.') != std::string_view::npos) {
    while (!pattern.empty() && pattern.back() == '.') pattern.remove_suffix(1);
    return name.find('.') == std::string_view::npos && Glob(pattern, name);
  }
  return Glob(pattern, name);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + '/' + name;
}

int DirectoryNames::Read(const std::string& path, const std::vector<std::string>*& names) {
  names = &names_;
  HostStat now;
  if (reusable_ && path == path_ && host_.PathStat(path, now) == 0 && now.device == directory_.device &&
      now.inode == directory_.inode && now.changedNanoseconds == directory_.changedNanoseconds)
    return 0;
  // The clock first, then the directory's change time, then its names: a change made after the time was
  // read gives a change time at least that time less the coarseness of time stamps, which differs from an
  // older one.
  const std::int64_t before = host_.NowNanoseconds();
  reusable_ = false;
  path_ = path;
  const bool measured = host_.PathStat(path, directory_) == 0;
  const int listed = host_.ListDirectory(path, names_);
  if (listed != 0) {
    names_.clear();
    return listed;
  }
  reusable_ = measured && before != 0 && directory_.changedNanoseconds < before - kCoarsestTimeStamp;
  return 0;
}

ResolvedName ResolveDosName(HostFileSystem& host, const std::string& currentDirectory, const DosName& name) {
  DirectoryNames directories(host);
  return ResolveDosName(host, currentDirectory, name, directories);
}

ResolvedName ResolveDosName(HostFileSystem& host, const std::string& currentDirectory, const DosName& name,
                            DirectoryNames& directories) {
  ResolvedName out{name.absolute ? std::string("/") : currentDirectory, false};
  const auto& components = name.components;
  const bool typedKnown = name.typed.size() == components.size();
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& part = components[i];
    const std::string exact = JoinPath(out.path, part);
    if (out.directoryMissing || part == "." || part == "..") {
      out.path = exact;
      continue;
    }
    const std::vector<std::string>* names = nullptr;
    // With the directory's names held and still its names, one they lack has no exact match on the host
    // either, and is not looked at by itself.
    const bool listed = directories.Held(out.path) && directories.Read(out.path, names) == 0;
    const auto onHost = [&](const std::string& asIs) {
      HostStat st;
      return (!listed || std::find(names->begin(), names->end(), asIs) != names->end()) &&
             host.PathStat(JoinPath(out.path, asIs), st) == 0;
    };
    // The part as typed first, so that of `sub` and `Sub` the one named is the one taken.
    if (typedKnown && name.typed[i] != part && onHost(name.typed[i])) {
      out.path = JoinPath(out.path, name.typed[i]);
      continue;
    }
    if (onHost(part)) {
      out.path = exact;
      continue;
    }
    const std::string* match = nullptr;
    // The first match in byte order: the least of the matches, found in one pass.
    if (listed || directories.Read(out.path, names) == 0)
      for (const std::string& n : *names)
        if (SameName(n, part) && (match == nullptr || n < *match)) match = &n;
    if (match) {
      out.path = JoinPath(out.path, *match);
    } else {
      out.path = exact;
      if (i + 1 < components.size()) out.directoryMissing = true;
    }
  }
  return out;
}

}  // namespace tolvex::platform
