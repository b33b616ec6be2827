/*
 * Forks a child that reports its lock over one pipe, then waits on the other until the destructor
 * closes it.
 */
#include "support/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvex::testing {

LockHolder::LockHolder(const std::string& path) {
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
    char byte = 0;
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && write(ready[1], "r", 1) == 1) (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  // With this copy open, the read below would wait forever on a child that got no lock.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char byte = 0;
  holds_ = child_ > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
}

LockHolder::~LockHolder() {
  // Must come before waitpid, or both processes would wait for each other.
  if (release_ >= 0) close(release_);
  if (child_ > 0) {
    int status = 0;
    waitpid(child_, &status, 0);
  }
}

}  // namespace tolvex::testing
