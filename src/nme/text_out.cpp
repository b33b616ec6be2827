#include "nme/text_out.h"

#include <cstring>

#include "nme/host_file.h"

namespace tolvex::nme {

void HostOut::Write(std::string_view text) {
  // A piece as large as the buffer goes as it is, unless there is text before it to keep the order of.
  if (text.size() >= piece_.size() / 2 && kept_ == 0) {
    Send(text);
    return;
  }
  while (!text.empty()) {
    if (kept_ == piece_.size()) Flush();
    const std::size_t take = std::min(text.size(), piece_.size() - kept_);
    std::memcpy(piece_.data() + kept_, text.data(), take);
    kept_ += take;
    text.remove_prefix(take);
  }
}

int HostOut::Flush() {
  Send(std::string_view(piece_.data(), kept_));
  kept_ = 0;
  return error_;
}

void HostOut::Send(std::string_view text) {
  while (!text.empty() && error_ == 0) {
    const ssize_t n = Retried([&] { return host_.Write(fd_, text.data(), text.size()); });
    if (n < 0) error_ = static_cast<int>(-n);
    else if (n == 0) error_ = ENOSPC;
    else text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace tolvex::nme
