#pragma once
// The host's files with the run's signals looked at before each read of a whole buffer, so that a long
// load (a huge file read many KB at a time) ends at once on a termination signal, which arrives as
// HostTermination out of the read; and while the update waits for another program's lock, before anything
// is written. Nothing else is watched: the update's reads and writes are never cut.
#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/host/forwarding_files.h"

namespace tolvex::platform {

class WatchedFiles final : public ForwardingFileSystem {
 public:
  // `check` acts on the signals that have arrived; it may throw HostTermination.
  WatchedFiles(HostFileSystem& host, std::function<void()> check)
      : ForwardingFileSystem(host), check_(std::move(check)) {}

  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    check_();
    return ForwardingFileSystem::Read(fd, buffer, count);
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    if (count >= kBufferFill) check_();
    return ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
  }
  int Lock(int fd, int waitMilliseconds) override {
    // Waited for in steps, with the signals looked at between them, so that a termination signal ends the
    // wait; the deadline is the clock's, from the call, however long each step and each look took.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMilliseconds, 0));
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      const int step = static_cast<int>(std::clamp<decltype(left)>(left, 0, kLockStep));
      const int locked = ForwardingFileSystem::Lock(fd, step);
      if (locked != -EWOULDBLOCK || left <= kLockStep) return locked;
      check_();
    }
  }

 private:
  // What a buffer fill asks for at the least; a record's read-back is 11 bytes.
  static constexpr std::size_t kBufferFill = 4096;
  static constexpr int kLockStep = 100;
  using Clock = std::chrono::steady_clock;
  std::function<void()> check_;
};

}  // namespace tolvex::platform
