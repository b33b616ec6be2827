#pragma once
// The whole file's advisory lock over POSIX (flock(2), the one flock(1) takes): the wait for it in the
// kernel's queue with a deadline, the lock that this program's starter holds for it, and who holds it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::platform {

// How long Lock may wait for another holder to let go, and what is done while it waits.
struct LockWait {
  int milliseconds = 0;
  // Called every tenth of a second or so while the wait lasts, with how long it has lasted. It may throw,
  // which ends the wait without the lock.
  std::function<void(int waitedMilliseconds)> meanwhile = {};
};

// Who holds a file's lock, as far as the host can tell.
struct HostLockHolder {
  enum class Kind {
    Unknown,  // the host cannot tell
    Nobody,   // nobody holds it now
    Process,  // the process `pid`
    // The host cannot tell (no /proc), and this program was started with another open file of the same
    // file, through which the lock may be its starter's (`flock FILE command`).
    PerhapsStarter,
  };
  Kind kind = Kind::Unknown;
  long pid = 0;
  std::string command = {};  // its command line, the arguments joined with blanks; empty when not known
  bool starter = false;      // it is the process that started this program
};

// Takes the exclusive lock of an open file, waiting at most `wait.milliseconds` (on the monotonic clock,
// from the call) in the kernel's queue, so that holders that pass the lock from one to the next cannot keep
// it from us: 0, -EWOULDBLOCK when the wait ran out, or -errno. Touches no signal of this process.
int WaitForLock(int fd, const LockWait& wait);

// Whether the lock is held for us by whoever started us: `flock FILE command` holds it on an open file that
// the command inherits, while one's own open of the file must wait for it. False where /proc cannot tell.
bool LockedThroughInherited(int fd);

// Who holds the lock of the open file, from /proc/locks.
HostLockHolder FindLockHolder(int fd);

// The pid of the first holder of a whole-file lock (flock's, not a waiter's) of the file with this device
// and inode in the text of /proc/locks; nothing when none holds one.
std::optional<long> FlockHolderIn(std::string_view locks, unsigned major, unsigned minor, std::uint64_t inode);

// Whether another descriptor of this process is open on the same file as `fd`, found without /proc.
bool AnotherDescriptorOf(int fd);

}  // namespace tolvex::platform
