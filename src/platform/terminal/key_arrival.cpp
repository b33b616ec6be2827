#include "platform/terminal/key_arrival.h"

namespace tolvex::platform {

KeyArrival::KeyArrival(const KeyDecoderOptions& options, double escapeDelaySeconds)
    : decoder_(options), escapeDelay_(escapeDelaySeconds) {}

void KeyArrival::Read(std::span<const std::uint8_t> bytes, double now, std::vector<PcKey>& keys) {
  decoder_.Feed(bytes, keys);
  // Counted from the last byte: a key that comes in pieces waits as long as its pieces keep coming.
  if (decoder_.Waiting()) deadline_ = now + escapeDelay_;
  else deadline_.reset();
}

void KeyArrival::Tick(double now, std::vector<PcKey>& keys) {
  if (!deadline_ || now < *deadline_) return;
  decoder_.Flush(keys);
  deadline_.reset();
}

}  // namespace tolvex::platform
