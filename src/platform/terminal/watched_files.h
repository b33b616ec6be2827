#pragma once
// The host's files with the run's signals looked at before each read of a whole buffer, so that a long
// load (a huge file read many KB at a time) ends at once on a termination signal, which arrives as
// HostTermination out of the read; and while the update waits for another program's lock, before anything
// is written. Nothing else is watched: the update's reads and writes are never cut.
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
  int Lock(int fd, const LockWait& wait) override {
    // The signals are looked at while the wait lasts, so that a termination signal ends it.
    LockWait watched{wait.milliseconds, [&](int waited) {
                       check_();
                       if (wait.meanwhile) wait.meanwhile(waited);
                     }};
    return ForwardingFileSystem::Lock(fd, watched);
  }

 private:
  // What a buffer fill asks for at the least; a record's read-back is 11 bytes.
  static constexpr std::size_t kBufferFill = 4096;
  std::function<void()> check_;
};

}  // namespace tolvex::platform
