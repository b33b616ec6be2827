#pragma once
// An open file of the host, closed when it goes out of scope unless it was closed before; and the retry of
// a host call that a signal interrupted.
#include <cerrno>
#include <utility>

#include "platform/host/host_files.h"

namespace tolvex::nme {

template <class Call>
auto Retried(Call call) {
  auto result = call();
  while (result == -EINTR) result = call();
  return result;
}

class HostFile {
 public:
  HostFile() = default;
  HostFile(platform::HostFileSystem& host, int fd) : host_(&host), fd_(fd) {}
  ~HostFile() {
    if (fd_ >= 0) host_->Close(fd_);
  }
  HostFile(HostFile&& other) noexcept : host_(other.host_), fd_(std::exchange(other.fd_, -1)) {}
  HostFile& operator=(HostFile&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) host_->Close(fd_);
      host_ = other.host_;
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  int Fd() const { return fd_; }
  // 0 or -errno. An interrupted close has closed all the same, so it is not repeated.
  int Close() {
    if (fd_ < 0) return 0;
    const int closed = host_->Close(std::exchange(fd_, -1));
    return closed == -EINTR ? 0 : closed;
  }

 private:
  platform::HostFileSystem* host_ = nullptr;
  int fd_ = -1;
};

}  // namespace tolvex::nme
