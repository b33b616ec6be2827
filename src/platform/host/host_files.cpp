#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace tolvex::platform {

MissingStreams OpenMissingStandardStreams() {
  MissingStreams missing;
  bool* const flags[] = {&missing.input, &missing.output, &missing.error};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    *flags[fd] = true;
    // open gives the lowest free number, which is this one; not close-on-exec, since a child shares them.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
  return missing;
}

namespace {

int Failed() { return -errno; }

void Fill(const struct stat& st, HostStat& out) {
  out.regular = S_ISREG(st.st_mode);
  out.directory = S_ISDIR(st.st_mode);
  out.fifo = S_ISFIFO(st.st_mode);
  out.anyWriteBit = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  out.modified = static_cast<std::int64_t>(st.st_mtime);
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.permissions = static_cast<unsigned>(st.st_mode & 07777);
  out.owner = static_cast<std::uint32_t>(st.st_uid);
  out.group = static_cast<std::uint32_t>(st.st_gid);
  out.accessedAt = {static_cast<std::int64_t>(st.st_atim.tv_sec), st.st_atim.tv_nsec};
  out.modifiedAt = {static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
  out.changedNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

timespec TimespecOf(const HostTime& time) {
  timespec out{};
  out.tv_sec = static_cast<time_t>(time.seconds);
  out.tv_nsec = time.nanoseconds;
  return out;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

int PosixFileSystem::Open(const std::string& path, HostAccess access) {
  int flags = O_RDONLY;
  if (access == HostAccess::Write) flags = O_WRONLY;
  if (access == HostAccess::ReadWrite) flags = O_RDWR;
  // Non-blocking, so that a FIFO or a device found under the name cannot hang the open.
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failed();
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  const bool fifoToRead = known && S_ISFIFO(st.st_mode) && access == HostAccess::Read;
  // The status flags are those it was opened with: set without asking for them first.
  if (known && (S_ISREG(st.st_mode) || fifoToRead)) fcntl(fd, F_SETFL, flags);
  // A FIFO no writer has opened yet reads as empty at once: wait, as cat does, for a writer's bytes or for
  // its close.
  if (fifoToRead) {
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
  }
  return fd;
}

int PosixFileSystem::Close(int fd) { return close(fd) == 0 ? 0 : Failed(); }

ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
  const ssize_t n = read(fd, buffer, count);
  return n >= 0 ? n : Failed();
}

ssize_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  const ssize_t n = write(fd, buffer, count);
  return n >= 0 ? n : Failed();
}

ssize_t PosixFileSystem::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  const ssize_t n = pread(fd, buffer, count, offset);
  return n >= 0 ? n : Failed();
}

ssize_t PosixFileSystem::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  const ssize_t n = pwrite(fd, buffer, count, offset);
  return n >= 0 ? n : Failed();
}

int PosixFileSystem::Truncate(int fd, off_t length) { return ftruncate(fd, length) == 0 ? 0 : Failed(); }

off_t PosixFileSystem::Seek(int fd, off_t offset, int whence) {
  const off_t position = lseek(fd, offset, whence);
  return position >= 0 ? position : Failed();
}

int PosixFileSystem::Lock(int fd, const LockWait& wait) {
  // Taken at once when it is free, so that the common case costs one call.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return Failed();
  if (LockedThroughInherited(fd)) return 0;
  if (wait.milliseconds <= 0) return -EWOULDBLOCK;
  return WaitForLock(fd, wait);
}

int PosixFileSystem::Unlock(int fd) { return flock(fd, LOCK_UN) == 0 ? 0 : Failed(); }

HostLockHolder PosixFileSystem::WhoHoldsLock(int fd) { return FindLockHolder(fd); }

int PosixFileSystem::Sync(int fd) { return fsync(fd) == 0 ? 0 : Failed(); }

int PosixFileSystem::Reserve(int fd, off_t offset, std::size_t count) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  // A write within one page of the page cache takes all its bytes or, for want of space, none; only one
  // across pages can stop half-way, and only where its bytes do not all lie on disk yet (before the first
  // hole from here). Pages are 4,096 bytes or a multiple of it. (Asking moves the host's file pointer;
  // nothing here reads or writes by it.)
  constexpr off_t kPage = 4096;
  if (count == 0 || offset / kPage == (offset + static_cast<off_t>(count) - 1) / kPage) return 0;
  if (const off_t hole = lseek(fd, offset, SEEK_HOLE); hole >= 0 && hole - offset >= static_cast<off_t>(count))
    return 0;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, static_cast<off_t>(count)) == 0) return 0;
  return Failed();
#else
  (void)fd, (void)offset, (void)count;
  return 0;
#endif
}

int PosixFileSystem::Create(const std::string& path, unsigned permissions) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(permissions));
  return fd >= 0 ? fd : Failed();
}

int PosixFileSystem::SetOwner(int fd, std::uint32_t owner, std::uint32_t group) {
  return fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0 : Failed();
}

int PosixFileSystem::SetPermissions(int fd, unsigned permissions) {
  return fchmod(fd, static_cast<mode_t>(permissions)) == 0 ? 0 : Failed();
}

int PosixFileSystem::SetTimes(int fd, const HostTime& accessed, const HostTime& modified) {
  const timespec times[2] = {TimespecOf(accessed), TimespecOf(modified)};
  return futimens(fd, times) == 0 ? 0 : Failed();
}

int PosixFileSystem::Remove(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : Failed(); }

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : Failed();
}

int PosixFileSystem::RunAt(int fd, off_t offset, bool& hole, off_t& end) {
  // (Asking moves the host's file pointer; nothing here reads or writes by it.)
  hole = false;
  end = -1;
  const off_t data = lseek(fd, offset, SEEK_DATA);
  if (data < 0) {
    if (errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS) return 0;  // the host cannot tell
    if (errno != ENXIO) return Failed();
    // No data from here on: a hole to the end of the file, or the end itself.
    struct stat st {};
    if (fstat(fd, &st) != 0) return Failed();
    hole = true;
    end = std::max(offset, st.st_size);
    return 0;
  }
  if (data > offset) {
    hole = true;
    end = data;
    return 0;
  }
  const off_t next = lseek(fd, offset, SEEK_HOLE);  // the end of the file at the latest
  if (next < 0) return Failed();
  end = next;
  return 0;
}

int PosixFileSystem::FileStat(int fd, HostStat& out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return Failed();
  Fill(st, out);
  return 0;
}

int PosixFileSystem::PathStat(const std::string& path, HostStat& out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Failed();
  Fill(st, out);
  return 0;
}

int PosixFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return Failed();
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  return errno == 0 ? 0 : Failed();
}

HostLocalTime PosixFileSystem::LocalTime(std::int64_t secondsSinceEpoch) {
  const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  HostLocalTime out;
  if (localtime_r(&seconds, &local) == nullptr) {
    // Out of the host's range: before or after anything DOS can show.
    if (secondsSinceEpoch > 0) out.year = 9999;
    else out.year = 1;
    return out;
  }
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  return out;
}

std::int64_t PosixFileSystem::NowNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string PosixFileSystem::CurrentDirectory() {
  const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string("/");
}

}  // namespace tolvex::platform
