#include "platform/terminal/key_arrival.h"

#include <algorithm>

namespace tolvex::platform {

KeyArrival::KeyArrival(const KeyDecoderOptions& options, double escapeDelaySeconds)
    : decoder_(options), escapeDelay_(escapeDelaySeconds) {}

void KeyArrival::Read(std::span<const std::uint8_t> bytes, double now, std::vector<PcKey>& keys) {
  decoder_.Feed(bytes, keys);
  SetDeadline(now);
}

void KeyArrival::Tick(double now, std::vector<PcKey>& keys) {
  if (!deadline_ || now < *deadline_) return;
  if (decoder_.Waiting()) decoder_.Flush(keys);
  else decoder_.EndControlString(keys);
  SetDeadline(now);
}

void KeyArrival::SetDeadline(double now) {
  // A control string's time counts from its start: keys typed on while it seems to go on do not stretch it.
  if (!decoder_.InControlString()) stringEnds_.reset();
  else if (!stringEnds_) stringEnds_ = now + std::max(kControlStringSeconds, escapeDelay_);
  // A key's pieces count from the last byte: a key that comes in pieces waits as long as its pieces keep coming.
  if (decoder_.Waiting()) deadline_ = now + escapeDelay_;
  else deadline_ = stringEnds_;
}

}  // namespace tolvex::platform
