/*
 * Holds a file lock in a forked child and detects when another process queues for it. Two pipes
 * join the processes: the child reports over one that it has the lock, and the parent closes the
 * other to release it. The child's exit is what gives up the lock.
 */
#include "support/lock_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tolvex::testing {

bool SomeoneWaitsForLock(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  char device[64];
  // The device numbers are hexadecimal and the inode decimal, as in /proc/locks; the blanks around
  // them keep inode 12 from matching 123.
  std::snprintf(device, sizeof device, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && (line + " ").find(device) != std::string::npos) return true;
  return false;
}

LockHolder::LockHolder(const std::string& path, LetGo letGo) {
  int ready[2], release[2];
  if (pipe(ready) != 0) return;
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  child_ = fork();
  if (child_ == 0) {
    close(ready[0]);
    close(release[1]);
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || write(ready[1], "r", 1) != 1) _exit(0);
    // Until told to go, or, when so asked, until another process waits for the lock: looked at every
    // few milliseconds, the state of /proc being the event.
    pollfd told{release[0], POLLIN, 0};
    const int step = letGo == LetGo::WhenWaitedFor ? 5 : -1;
    while (poll(&told, 1, step) == 0 && !SomeoneWaitsForLock(path)) {
    }
    _exit(0);
  }
  // With this copy left open, the read below would never reach end of file when the child exits
  // without the lock.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char byte = 0;
  holds_ = child_ > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
}

void LockHolder::AwaitLettingGo() {
  if (child_ <= 0) return;
  int status = 0;
  waitpid(child_, &status, 0);
  child_ = -1;
}

LockHolder::~LockHolder() {
  // Must come before the wait: a child told to hold on until the end exits only once this pipe
  // closes.
  if (release_ >= 0) close(release_);
  AwaitLettingGo();
}

}  // namespace tolvex::testing
