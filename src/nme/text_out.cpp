#include "nme/text_out.h"

#include "nme/host_file.h"

namespace tolvex::nme {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

void HostOut::Write(std::string_view text) {
  kept_ += text;
  if (kept_.size() >= kPieceBytes) Flush();
}

bool HostOut::Flush() {
  std::size_t done = 0;
  while (done < kept_.size() && !failed_) {
    const ssize_t n = Retried([&] { return host_.Write(fd_, kept_.data() + done, kept_.size() - done); });
    if (n <= 0) failed_ = true;
    else done += static_cast<std::size_t>(n);
  }
  kept_.clear();
  return !failed_;
}

}  // namespace tolvex::nme
