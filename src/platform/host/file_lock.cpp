#include "platform/host/file_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tolvex::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for the lock looks up from it, to call its `meanwhile`.
constexpr int kLookEvery = 100;

int Failed() { return -errno; }

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

int MillisecondsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// A small file of /proc whole; empty when it cannot be read.
std::string ReadAll(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Whether an open file of ours holds the whole file's exclusive flock: the kernel lists the locks of an
// open file in its fdinfo ("lock:\t1: FLOCK  ADVISORY  WRITE ..."). Looked at, never taken: taking it
// through another's open file would keep it there after we let go.
bool HoldsExclusiveFlock(long fd) {
  const std::string text = ReadAll("/proc/self/fdinfo/" + std::to_string(fd));
  for (std::size_t at = text.find("lock:"); at != std::string::npos; at = text.find("lock:", at + 1)) {
    const std::string line = text.substr(at, text.find('\n', at) - at);
    if (line.find(" FLOCK ") != std::string::npos && line.find(" WRITE ") != std::string::npos) return true;
  }
  return false;
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return S_ISREG(other.st_mode) && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Tried again and again, for where no helper process can be had: a holder that lets go is seen within the
// step, though holders that pass the lock on without a pause may keep it from us. It looks up as often as
// the wait in the queue does.
int PollForLock(int fd, const LockWait& wait, Clock::time_point start, Clock::time_point deadline) {
  for (int nextLook = kLookEvery;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return Failed();
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return -EWOULDBLOCK;
    if (const int waited = MillisecondsSince(start); wait.meanwhile && waited >= nextLook) {
      wait.meanwhile(waited);
      nextLook = waited + kLookEvery;
    }
    const timespec step{0, std::min(left, 10) * 1'000'000L};
    nanosleep(&step, nullptr);
  }
}

// The child that waits in the kernel's queue for the lock on our open file, blocking: the lock it is given
// belongs to that open file, which is ours too, and stays when the child ends. Killed and reaped however
// the wait ends, which takes a request still waiting out of the queue.
class LockHelper {
 public:
  explicit LockHelper(int fd) {
    int done[2];
    if (pipe2(done, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe after a fork, and no exit handlers: the helper dies with us.
      close(done[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      int locked = 0;
      do locked = flock(fd, LOCK_EX);
      while (locked != 0 && errno == EINTR);
      _exit(locked == 0 ? 0 : std::clamp(errno, 1, 255));
    }
    close(done[1]);
    if (pid_ < 0) {
      close(done[0]);
      return;
    }
    done_ = done[0];
  }
  ~LockHelper() { End(); }
  LockHelper(const LockHelper&) = delete;
  LockHelper& operator=(const LockHelper&) = delete;

  bool Started() const { return done_ >= 0; }
  // Waits at most `milliseconds` for the helper to end (its end of the pipe closed): whether it has.
  bool EndedWithin(int milliseconds) {
    pollfd ended{done_, POLLIN, 0};
    ended_ = ended_ || poll(&ended, 1, milliseconds) > 0;
    return ended_;
  }
  // Kills it if it still waits, and reaps it: the error its flock() met, 0 when none or not known. One that
  // has ended is not sent the signal: with SIGCHLD ignored, or a caller's handler that reaps every child, its
  // number may already be another process's.
  int End() {
    if (pid_ <= 0) return 0;
    if (!ended_) kill(pid_, SIGKILL);
    int status = 0;
    pid_t reaped = 0;
    do reaped = waitpid(pid_, &status, 0);
    while (reaped < 0 && errno == EINTR);
    pid_ = -1;
    close(done_);
    done_ = -1;
    return reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool ended_ = false;  // its end of the pipe closed: it has exited
};

}  // namespace

int WaitForLock(int fd, const LockWait& wait) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::milliseconds(wait.milliseconds);
  // A blocking flock() has no deadline, and a timer signal that cut it short would be one of the caller's
  // signals to take over. So a child asks for the lock (LockHelper), and we wait for the child. Whether we
  // hold the lock is then asked of the kernel, so that a lock given at the last moment counts as taken.
  LockHelper helper(fd);
  if (!helper.Started()) return PollForLock(fd, wait, start, deadline);
  bool ended = false;
  for (int left = MillisecondsLeft(deadline); !ended && left > 0; left = MillisecondsLeft(deadline)) {
    ended = helper.EndedWithin(std::min(left, kLookEvery));
    if (!ended && wait.meanwhile && MillisecondsLeft(deadline) > 0) wait.meanwhile(MillisecondsSince(start));
  }
  const int refused = helper.End();
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return Failed();
  // A helper that ended before the deadline without the lock was refused it.
  if (ended && refused != 0) return -refused;
  return -EWOULDBLOCK;
}

bool LockedThroughInherited(int fd) {
  struct stat mine {};
  if (fstat(fd, &mine) != 0) return false;
  const std::unique_ptr<DIR, DirCloser> dir(opendir("/proc/self/fd"));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    char* end = nullptr;
    const long other = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || other == fd) continue;
    struct stat st {};
    if (fstat(static_cast<int>(other), &st) != 0 || !SameFile(mine, st)) continue;
    if (HoldsExclusiveFlock(other)) return true;
  }
  return false;
}

std::optional<long> FlockHolderIn(std::string_view locks, unsigned major, unsigned minor, std::uint64_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 1990 fe:00:10953073 0 EOF"; a waiter's line has "->" after the number.
  while (!locks.empty()) {
    const std::size_t end = std::min(locks.find('\n'), locks.size());
    std::string_view line = locks.substr(0, end);
    locks.remove_prefix(std::min(end + 1, locks.size()));
    std::vector<std::string_view> words;
    while (!line.empty()) {
      const std::size_t start = line.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      const std::size_t stop = std::min(line.find(' '), line.size());
      words.push_back(line.substr(0, stop));
      line.remove_prefix(stop);
    }
    if (words.size() < 6 || words[1] != "FLOCK") continue;
    long pid = 0;
    unsigned lineMajor = 0, lineMinor = 0;
    std::uint64_t lineInode = 0;
    const std::string_view device = words[5];
    const std::size_t first = device.find(':'), second = device.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const auto parsed = [](std::string_view text, auto& value, int base) {
      const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
      return error == std::errc() && at == text.data() + text.size();
    };
    if (!parsed(words[4], pid, 10) || !parsed(device.substr(0, first), lineMajor, 16) ||
        !parsed(device.substr(first + 1, second - first - 1), lineMinor, 16) ||
        !parsed(device.substr(second + 1), lineInode, 10))
      continue;
    if (lineMajor == major && lineMinor == minor && lineInode == inode) return pid;
  }
  return std::nullopt;
}

bool AnotherDescriptorOf(int fd) {
  struct stat mine {};
  if (fstat(fd, &mine) != 0) return false;
  rlimit limit{};
  const rlim_t highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min<rlim_t>(limit.rlim_cur, 65536) : 1024;
  for (int other = 0; static_cast<rlim_t>(other) < highest; ++other) {
    struct stat st {};
    if (other != fd && fstat(other, &st) == 0 && SameFile(mine, st)) return true;
  }
  return false;
}

HostLockHolder FindLockHolder(int fd) {
  HostLockHolder holder;
  struct stat mine {};
  if (fstat(fd, &mine) != 0) return holder;
  const std::string locks = ReadAll("/proc/locks");
  if (locks.empty() && access("/proc/self", F_OK) != 0) {
    // No /proc, as in a chroot: whether the lock is ours through a file we were started with cannot be told.
    if (AnotherDescriptorOf(fd)) holder.kind = HostLockHolder::Kind::PerhapsStarter;
    return holder;
  }
  const std::optional<long> pid = FlockHolderIn(locks, major(mine.st_dev), minor(mine.st_dev), mine.st_ino);
  if (!pid) {
    holder.kind = HostLockHolder::Kind::Nobody;
    return holder;
  }
  if (*pid <= 0) return holder;  // a process outside our view
  holder.kind = HostLockHolder::Kind::Process;
  holder.pid = *pid;
  holder.starter = *pid == getppid();
  std::string command = ReadAll("/proc/" + std::to_string(*pid) + "/cmdline");
  std::replace(command.begin(), command.end(), '\0', ' ');
  while (!command.empty() && command.back() == ' ') command.pop_back();
  holder.command = std::move(command);
  return holder;
}

}  // namespace tolvex::platform
