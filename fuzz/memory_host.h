/*
 * File contents live in a map from name to bytes, and descriptors are indexes into a table of open
 * handles. A handle keeps only a file name, a position and a write permission, and calls that need
 * the bytes look them up in the map, so a write through one handle shows at once through another.
 * A test fills the map with Put, lets the program work through the overrides, then inspects the
 * result with Bytes and OpenCount. Failures come back as negated errno values.
 */
#pragma once
// A host file system in memory: one directory, /F, of regular files. Fast and without disk traffic, so
// that a fuzzer can run thousands of whole runs a second; it behaves as POSIX does where the program
// looks (reads at the end give 0, writes beyond the end fill the gap with zero bytes).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host_files.h"

namespace tolvex::fuzzing {

class MemoryHost final : public platform::HostFileSystem {
 public:
  static constexpr const char* kDirectory = "/F";

  void Put(const std::string& name, std::string bytes) { files_[name] = std::move(bytes); }
  // Throws std::out_of_range when no such file exists. The reference is to the live contents, so
  // later writes show through it.
  const std::string& Bytes(const std::string& name) const { return files_.at(name); }
  // Every call that changes a file's bytes or length: writes and truncations.
  int Writes() const { return writes_; }
  // Closed slots stay in the table, so its size is not the number of open files; the used marks
  // are counted instead.
  int OpenCount() const {
    return static_cast<int>(std::count_if(open_.begin(), open_.end(), [](const Handle& h) { return h.used; }));
  }

  int Open(const std::string& path, platform::HostAccess access) override {
    const auto file = files_.find(NameOf(path));
    if (file == files_.end()) return IsDirectory(path) ? -EISDIR : -ENOENT;
    // The lowest free slot is taken first, as POSIX does with descriptors: with 3, 4 and 5 open,
    // closing 4 makes the next Open return 4.
    auto slot = std::find_if(open_.begin(), open_.end(), [](const Handle& h) { return !h.used; });
    if (slot == open_.end()) slot = open_.insert(open_.end(), Handle{});
    *slot = Handle{true, file->first, 0, access != platform::HostAccess::Read};
    return static_cast<int>(slot - open_.begin()) + kFirstFd;
  }
  int Close(int fd) override {
    Handle* h = Find(fd);
    if (!h) return -EBADF;
    // The slot is only marked free; erasing it would shift the later handles and change what their
    // descriptors mean.
    h->used = false;
    return 0;
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    Handle* h = Find(fd);
    if (!h) return -EBADF;
    const std::string& bytes = files_[h->name];
    // This test must precede the subtraction below, which is unsigned and would wrap when a seek
    // has left the position beyond the end.
    if (h->position >= bytes.size()) return 0;
    const std::size_t n = std::min(count, bytes.size() - h->position);
    std::memcpy(buffer, bytes.data() + h->position, n);
    h->position += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    ++writes_;
    Handle* h = Find(fd);
    if (!h) return -EBADF;
    if (!h->writable) return -EBADF;
    std::string& bytes = files_[h->name];
    // With 10 bytes in the file and the position at 15, writing 4 bytes grows it to 19, and bytes
    // 10 to 14 become zero.
    if (bytes.size() < h->position + count) bytes.resize(h->position + count, '\0');
    std::memcpy(bytes.data() + h->position, buffer, count);
    h->position += count;
    return static_cast<ssize_t>(count);
  }
  // Works at the given offset and leaves the handle's position alone, like pread.
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    Handle* h = Find(fd);
    if (!h) return -EBADF;
    if (offset < 0) return -EINVAL;
    const std::string& bytes = files_[h->name];
    const auto at = static_cast<std::size_t>(offset);
    if (at >= bytes.size()) return 0;
    const std::size_t n = std::min(count, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    return static_cast<ssize_t>(n);
  }
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
    ++writes_;
    Handle* h = Find(fd);
    if (!h || !h->writable) return -EBADF;
    if (offset < 0) return -EINVAL;
    std::string& bytes = files_[h->name];
    const auto at = static_cast<std::size_t>(offset);
    if (bytes.size() < at + count) bytes.resize(at + count, '\0');
    std::memcpy(bytes.data() + at, buffer, count);
    return static_cast<ssize_t>(count);
  }
  int Truncate(int fd, off_t length) override {
    ++writes_;
    Handle* h = Find(fd);
    if (!h || !h->writable) return -EBADF;
    if (length < 0) return -EINVAL;
    // Shortens or extends with zero bytes; handle positions stay where they were, even beyond the
    // new end.
    files_[h->name].resize(static_cast<std::size_t>(length), '\0');
    return 0;
  }
  off_t Seek(int fd, off_t offset, int whence) override {
    Handle* h = Find(fd);
    if (!h) return -EBADF;
    const auto size = static_cast<off_t>(files_[h->name].size());
    // A whence other than SEEK_END or SEEK_CUR counts from the start. For a 100-byte file,
    // SEEK_END with -22 gives 78.
    const off_t base = whence == SEEK_END ? size : whence == SEEK_CUR ? static_cast<off_t>(h->position) : 0;
    if (base + offset < 0) return -EINVAL;
    h->position = static_cast<std::size_t>(base + offset);
    return base + offset;
  }
  int Sync(int fd) override { return Find(fd) ? 0 : -EBADF; }
  int Create(const std::string& path, unsigned) override {
    if (IsDirectory(path) || files_.count(NameOf(path)) != 0) return -EEXIST;
    if (NameOf(path) == "/") return -ENOENT;
    // Indexing the map inserts an empty file, which Open needs to find.
    files_[NameOf(path)];
    return Open(path, platform::HostAccess::Write);
  }
  int SetTimes(int fd, const platform::HostTime&, const platform::HostTime&) override { return Find(fd) ? 0 : -EBADF; }
  int Remove(const std::string& path) override {
    if (IsDirectory(path)) return -EISDIR;
    return files_.erase(NameOf(path)) != 0 ? 0 : -ENOENT;
  }
  int FileStat(int fd, platform::HostStat& out) override {
    Handle* h = Find(fd);
    if (!h) return -EBADF;
    Regular(h->name, files_[h->name], out);
    return 0;
  }
  int PathStat(const std::string& path, platform::HostStat& out) override {
    if (IsDirectory(path)) {
      out = platform::HostStat{};
      out.directory = true;
      out.anyWriteBit = true;
      return 0;
    }
    const auto file = files_.find(NameOf(path));
    if (file == files_.end()) return -ENOENT;
    Regular(file->first, file->second, out);
    return 0;
  }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    if (path == "/") {
      // Skips the leading slash, so the root lists "F".
      names.push_back(std::string(kDirectory + 1));
      return 0;
    }
    if (!IsDirectory(path)) return files_.count(NameOf(path)) != 0 ? -ENOTDIR : -ENOENT;
    for (const auto& [name, bytes] : files_) names.push_back(name);
    return 0;
  }
  // The same answer for any argument keeps runs repeatable.
  platform::HostLocalTime LocalTime(std::int64_t) override { return {1992, 12, 19, 10, 30, 8}; }
  std::string CurrentDirectory() override { return kDirectory; }

 private:
  static constexpr int kFirstFd = 3;
  struct Handle {
    bool used = false;
    std::string name;
    std::size_t position = 0;
    bool writable = false;
  };
  static bool IsDirectory(const std::string& path) {
    return path == "/" || path == kDirectory || path == std::string(kDirectory) + "/";
  }
  // The file's name when the path lies in our directory, otherwise a name no file has.
  static std::string NameOf(const std::string& path) {
    // The match is case-sensitive, and all that follows the prefix is the name, further slashes
    // included.
    const std::string prefix = std::string(kDirectory) + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return "/";
    return path.substr(prefix.size());
  }
  static void Regular(const std::string& name, const std::string& bytes, platform::HostStat& out) {
    out = platform::HostStat{};
    out.regular = true;
    out.inode = std::hash<std::string>{}(name) | 1;  // one identity per name, as two names are two files here
    out.anyWriteBit = true;
    out.size = bytes.size();
    out.modified = 724761008;
  }
  // Gives null for a descriptor below 3, past the table or already closed. The pointer holds only
  // until Open next grows the table.
  Handle* Find(int fd) {
    const int at = fd - kFirstFd;
    if (at < 0 || at >= static_cast<int>(open_.size()) || !open_[static_cast<std::size_t>(at)].used) return nullptr;
    return &open_[static_cast<std::size_t>(at)];
  }

  std::map<std::string, std::string> files_;
  std::vector<Handle> open_;
  int writes_ = 0;
};

}  // namespace tolvex::fuzzing
