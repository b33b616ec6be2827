#include "nme/text_out.h"

#include <cstring>

#include "nme/host_file.h"

namespace tolvex::nme {

void HostOut::Write(std::string_view text) {
  while (!text.empty()) {
    if (kept_ == piece_.size()) Flush();
    const std::size_t take = std::min(text.size(), piece_.size() - kept_);
    std::memcpy(piece_.data() + kept_, text.data(), take);
    kept_ += take;
    text.remove_prefix(take);
  }
}

int HostOut::Flush() {
  std::size_t done = 0;
  while (done < kept_ && error_ == 0) {
    const ssize_t n = Retried([&] { return host_.Write(fd_, piece_.data() + done, kept_ - done); });
    if (n < 0) error_ = static_cast<int>(-n);
    else if (n == 0) error_ = ENOSPC;
    else done += static_cast<std::size_t>(n);
  }
  kept_ = 0;
  return error_;
}

}  // namespace tolvex::nme
