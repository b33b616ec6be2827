#pragma once
// The host's file calls, behind one seam so that tests can make any of them fail. Every call returns a
// non-negative result or the negated errno; none throws but what a caller's own function throws (a lock's
// `meanwhile`). EINTR is the caller's to retry.
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/file_lock.h"

namespace tolvex::platform {

// A point in time as the host keeps it for a file.
struct HostTime {
  std::int64_t seconds = 0;  // since the epoch
  long nanoseconds = 0;
};

struct HostStat {
  bool regular = false;
  bool directory = false;    // neither: a FIFO, a device, a socket
  bool fifo = false;         // a named pipe, or a pipe as /dev/stdin names it
  bool anyWriteBit = false;  // any of the write permission bits
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since the epoch
  // Which file this is: two names designate one file exactly when both numbers agree.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  unsigned permissions = 0;            // the permission bits, as chmod takes them
  std::uint32_t owner = 0, group = 0;  // the user and group that own it
  HostTime accessedAt, modifiedAt;     // last access and last modification, to the nanosecond
  // The last change of the file's entry or of what it holds (ctime), in nanoseconds since the epoch: a
  // directory's moves with every name made, taken away or renamed in it.
  std::int64_t changedNanoseconds = 0;
};

struct HostLocalTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

enum class HostAccess { Read, Write, ReadWrite };

class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;
  // Opens an existing file without creating, truncating or blocking on it; fd or -errno. The reads of a
  // regular file, and of a FIFO opened to be read, then wait for their bytes as usual; a FIFO to be read is
  // opened once a writer has sent bytes or come and gone.
  virtual int Open(const std::string& path, HostAccess access) = 0;
  virtual int Close(int fd) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count) = 0;
  // At a position, without moving the file's own pointer.
  virtual ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) = 0;
  virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  // Cuts the file to `length` bytes (or extends it with zero bytes).
  virtual int Truncate(int fd, off_t length) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;  // SEEK_SET, SEEK_END
  virtual int Sync(int fd) = 0;
  // Makes sure the disk has room for `count` bytes at `offset` without changing the file's size, so a write
  // there cannot stop half-way for want of space (a full disk refuses it whole). Hosts that cannot tell
  // answer 0.
  virtual int Reserve(int /*fd*/, off_t /*offset*/, std::size_t /*count*/) { return 0; }
  // Makes a new file under `path` for writing with these permission bits; refuses (-EEXIST) when the name is
  // taken, by anything, a link included. fd or -errno.
  virtual int Create(const std::string& /*path*/, unsigned /*permissions*/) { return -ENOSYS; }
  // Gives the open file this owner and group; kKeepOwner leaves one of them as it is.
  static constexpr std::uint32_t kKeepOwner = static_cast<std::uint32_t>(-1);
  virtual int SetOwner(int /*fd*/, std::uint32_t /*owner*/, std::uint32_t /*group*/) { return -ENOSYS; }
  // Gives the open file these permission bits (as chmod takes them, set-id and sticky bits included).
  virtual int SetPermissions(int /*fd*/, unsigned /*permissions*/) { return -ENOSYS; }
  // Gives the open file these access and modification times.
  virtual int SetTimes(int /*fd*/, const HostTime& /*accessed*/, const HostTime& /*modified*/) { return -ENOSYS; }
  // Takes the name away (the file itself goes when nothing else holds it).
  virtual int Remove(const std::string& /*path*/) { return -ENOSYS; }
  // Gives `from`'s file the name `to` in one step, taking the name from whatever file had it.
  virtual int Rename(const std::string& /*from*/, const std::string& /*to*/) { return -ENOSYS; }
  // The whole file's exclusive advisory lock, the one flock(1) takes (flock(2) on the open file), so that
  // the board software, a sysop's scripts and both programs write one at a time. Waits as `wait` says for
  // another holder to let go, in the queue of those that wait for it, so that holders that hand it on to
  // each other do not keep it from us: 0, -EWOULDBLOCK when the wait ran out, or -errno.
  // The lock goes with Unlock or with the last close of the open file. A file system without locks (some
  // network ones) answers what NoLocksHere tells; hosts that have no locks at all answer 0.
  // A lock that the program's starter holds on an open file of the same file that the program inherited
  // (`flock FILE command`) counts as taken: the command runs under it.
  virtual int Lock(int /*fd*/, const LockWait& /*wait*/) { return 0; }
  virtual int Unlock(int /*fd*/) { return 0; }
  // Who holds the lock of the open file, for the messages; hosts that cannot tell answer Unknown.
  virtual HostLockHolder WhoHoldsLock(int /*fd*/) { return {}; }
  // Whether the byte at `offset` lies in a hole (zero bytes that the file does not store) or in data, and
  // where that hole or run of data ends (the host's SEEK_DATA and SEEK_HOLE; a hole from the end of the file
  // on ends where it begins): 0, or -errno. Hosts that cannot tell answer data without an end (-1).
  virtual int RunAt(int /*fd*/, off_t /*offset*/, bool& hole, off_t& end) {
    hole = false;
    end = -1;
    return 0;
  }
  virtual int FileStat(int fd, HostStat& out) = 0;
  virtual int PathStat(const std::string& path, HostStat& out) = 0;  // follows links
  // The directory's names without "." and "..", in no particular order.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  virtual HostLocalTime LocalTime(std::int64_t secondsSinceEpoch) = 0;
  // The time now on the clock that file times are taken from, in nanoseconds since the epoch; 0 where the
  // host cannot tell.
  virtual std::int64_t NowNanoseconds() { return 0; }
  virtual std::string CurrentDirectory() = 0;
};

// Whether Lock's answer says the file system has no locks: the writers are then left to themselves.
constexpr bool NoLocksHere(int locked) {
  return locked == -ENOLCK || locked == -EOPNOTSUPP || locked == -ENOSYS || locked == -EINVAL;
}

// Which of standard input, output and error the program was started without (`>&-`).
struct MissingStreams {
  bool input = false, output = false, error = false;
};
// Puts /dev/null on each of standard input, output and error that the program was started without, before
// anything else is opened: otherwise the first file opened would take that number, and what the program
// says on it would be written into that file. The program is told which they were, so that it can fail
// where it uses one, rather than take /dev/null for it. Call it first thing in main.
MissingStreams OpenMissingStandardStreams();

// The real thing, over POSIX.
class PosixFileSystem final : public HostFileSystem {
 public:
  int Open(const std::string& path, HostAccess access) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override;
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
  int Truncate(int fd, off_t length) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int Sync(int fd) override;
  int Reserve(int fd, off_t offset, std::size_t count) override;
  int Create(const std::string& path, unsigned permissions) override;
  int SetOwner(int fd, std::uint32_t owner, std::uint32_t group) override;
  int SetPermissions(int fd, unsigned permissions) override;
  int SetTimes(int fd, const HostTime& accessed, const HostTime& modified) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Lock(int fd, const LockWait& wait) override;
  int Unlock(int fd) override;
  HostLockHolder WhoHoldsLock(int fd) override;
  int RunAt(int fd, off_t offset, bool& hole, off_t& end) override;
  int FileStat(int fd, HostStat& out) override;
  int PathStat(const std::string& path, HostStat& out) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  HostLocalTime LocalTime(std::int64_t secondsSinceEpoch) override;
  std::int64_t NowNanoseconds() override;
  std::string CurrentDirectory() override;
};

}  // namespace tolvex::platform
