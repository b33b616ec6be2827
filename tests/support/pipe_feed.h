#pragma once
// A pipe that a thread fills with given bytes, a few at a time, and then closes: what `ssh hub cat FILE |`
// hands a program as its standard input. The reading end is Fd(); nothing on it can be seeked.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace tolvex::testing {

class PipeFeed {
 public:
  PipeFeed(std::string bytes, std::size_t piece) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    read_ = ends[0];
    writer_ = std::thread([write = ends[1], bytes = std::move(bytes), piece] {
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(write, bytes.data() + at, std::min(piece, bytes.size() - at));
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(write);
    });
  }
  ~PipeFeed() {
    // What the run left unread is taken, so that the writer comes to its end.
    char rest[4096];
    while (read_ >= 0 && ::read(read_, rest, sizeof rest) > 0) {
    }
    if (writer_.joinable()) writer_.join();
    if (read_ >= 0) close(read_);
  }
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;

  int Fd() const { return read_; }

 private:
  int read_ = -1;
  std::thread writer_;
};

}  // namespace tolvex::testing
