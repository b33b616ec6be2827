/*
 * Each override makes the same call on one wrapped host and hands its result back unchanged,
 * errors included. No state is kept here, so descriptors, positions and locks are the wrapped
 * host's own. No method goes through another of this class: a subclass that overrides Write sees
 * nothing of WriteAt, and one that counts written bytes has to override both. Being a
 * HostFileSystem itself, such a host can wrap another of its kind.
 */
#pragma once
// A host that passes every call on to another: the base of the hosts that watch, count or change a few of
// the calls and leave the rest alone, each overriding only what it looks at.
#include "platform/host/host_files.h"

namespace tolvex::platform {

class ForwardingFileSystem : public HostFileSystem {
 public:
  // The wrapped host is not owned and must outlive this object.
  explicit ForwardingFileSystem(HostFileSystem& inner) : inner_(inner) {}

  int Open(const std::string& path, HostAccess access) override { return inner_.Open(path, access); }
  int Close(int fd) override { return inner_.Close(fd); }
  ssize_t Read(int fd, void* buffer, std::size_t count) override { return inner_.Read(fd, buffer, count); }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override { return inner_.Write(fd, buffer, count); }
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    return inner_.ReadAt(fd, buffer, count, offset);
  }
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return inner_.WriteAt(fd, buffer, count, offset);
  }
  int Truncate(int fd, off_t length) override { return inner_.Truncate(fd, length); }
  off_t Seek(int fd, off_t offset, int whence) override { return inner_.Seek(fd, offset, whence); }
  int Sync(int fd) override { return inner_.Sync(fd); }
  int Reserve(int fd, off_t offset, std::size_t count) override { return inner_.Reserve(fd, offset, count); }
  int Create(const std::string& path, unsigned permissions) override { return inner_.Create(path, permissions); }
  int SetOwner(int fd, std::uint32_t owner, std::uint32_t group) override { return inner_.SetOwner(fd, owner, group); }
  int SetPermissions(int fd, unsigned permissions) override { return inner_.SetPermissions(fd, permissions); }
  int SetTimes(int fd, const HostTime& accessed, const HostTime& modified) override {
    return inner_.SetTimes(fd, accessed, modified);
  }
  int Remove(const std::string& path) override { return inner_.Remove(path); }
  int Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  // An exception thrown by wait.meanwhile inside the inner call passes through, since nothing here
  // catches it.
  int Lock(int fd, const LockWait& wait) override { return inner_.Lock(fd, wait); }
  int Unlock(int fd) override { return inner_.Unlock(fd); }
  HostLockHolder WhoHoldsLock(int fd) override { return inner_.WhoHoldsLock(fd); }
  int RunAt(int fd, off_t offset, bool& hole, off_t& end) override { return inner_.RunAt(fd, offset, hole, end); }
  int FileStat(int fd, HostStat& out) override { return inner_.FileStat(fd, out); }
  int PathStat(const std::string& path, HostStat& out) override { return inner_.PathStat(path, out); }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    return inner_.ListDirectory(path, names);
  }
  HostLocalTime LocalTime(std::int64_t secondsSinceEpoch) override { return inner_.LocalTime(secondsSinceEpoch); }
  // Overriding this changes the clock only for callers of this object; the inner host does not see
  // the override.
  std::int64_t NowNanoseconds() override { return inner_.NowNanoseconds(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }

 protected:
  // An override reaches the real call through this; calling its own method by plain name would
  // recurse.
  HostFileSystem& Inner() { return inner_; }

 private:
  // A reference cannot be reseated, so the wrapper stays with one host for life.
  HostFileSystem& inner_;
};

}  // namespace tolvex::platform
