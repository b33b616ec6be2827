#pragma once
// Another program that holds a file's lock (the one flock(1) takes) for as long as this object lives: a child
// process, since a lock held on another open file of this process would count as the program's own (one it
// inherited from whoever started it). It may instead let go as soon as another process waits for the lock in
// the kernel's queue, as /proc/locks shows: a holder that only a waiter in that queue gets the lock from.
#include <sys/types.h>

#include <string>

namespace tolvex::testing {

class LockHolder {
 public:
  enum class LetGo { AtTheEnd, WhenWaitedFor };
  // Returns once the child holds the lock, or could not take it (another holds it).
  explicit LockHolder(const std::string& path, LetGo letGo = LetGo::AtTheEnd);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Holds() const { return holds_; }
  pid_t Pid() const { return child_; }
  // Waits until the child has let go of the lock (with LetGo::WhenWaitedFor: once it was waited for).
  void AwaitLettingGo();

 private:
  pid_t child_ = -1;
  int release_ = -1;  // closing it lets the child go
  bool holds_ = false;
};

// Whether a process waits in the kernel's queue for the lock of the file at `path` (a "->" line of
// /proc/locks for its inode).
bool SomeoneWaitsForLock(const std::string& path);

}  // namespace tolvex::testing
