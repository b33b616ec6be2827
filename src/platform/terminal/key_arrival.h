#pragma once
// The terminal's keys as they arrive over time: each read goes through the key decoder, and what waits
// for more (a lone ESC, a sequence begun) settles once the escape delay has passed after its last byte
// with nothing more. Pure: the front says what it read and when; a slow link that sends a key in pieces,
// each within the delay of the one before, still gives that one key.
#include <optional>
#include <span>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace tolvex::platform {

class KeyArrival {
 public:
  KeyArrival(const KeyDecoderOptions& options, double escapeDelaySeconds);

  // Bytes read at `now` (monotonic seconds): appends the keys they complete.
  void Read(std::span<const std::uint8_t> bytes, double now, std::vector<PcKey>& keys);
  // The clock stands at `now`: appends what settles when the delay has passed since the last byte.
  void Tick(double now, std::vector<PcKey>& keys);
  // When what waits settles unless more arrives; none while nothing waits.
  std::optional<double> Deadline() const { return deadline_; }

 private:
  KeyDecoder decoder_;
  double escapeDelay_;
  std::optional<double> deadline_;
};

}  // namespace tolvex::platform
