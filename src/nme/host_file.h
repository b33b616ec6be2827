#pragma once
// An open file of the host, closed when it goes out of scope unless it was closed before; the retry of a host
// call that a signal interrupted; and a positioned read to the end of what is wanted.
#include <cerrno>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/host/host_files.h"

namespace tolvex::nme {

template <class Call>
auto Retried(Call call) {
  auto result = call();
  while (result == -EINTR) result = call();
  return result;
}

// Fills `into` from `at` on by positioned reads, as far as the file reaches: how many bytes that is, or the
// host's error (-errno).
inline ssize_t ReadFullyAt(platform::HostFileSystem& files, int fd, std::uint64_t at, std::span<char> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n =
        Retried([&] { return files.ReadAt(fd, into.data() + got, into.size() - got, static_cast<off_t>(at + got)); });
    if (n < 0) return n;
    if (n == 0) break;  // the end, or shorter than it was a moment ago
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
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
