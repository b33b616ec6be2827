#pragma once
// Another program that holds a file's lock (the one flock(1) takes) for as long as this object lives: a child
// process, since a lock held on another open file of this process would count as the program's own (one it
// inherited from whoever started it).
#include <sys/types.h>

#include <string>

namespace tolvex::testing {

class LockHolder {
 public:
  // Returns once the child holds the lock, or could not take it (another holds it).
  explicit LockHolder(const std::string& path);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Holds() const { return holds_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;  // closing it lets the child go
  bool holds_ = false;
};

}  // namespace tolvex::testing
