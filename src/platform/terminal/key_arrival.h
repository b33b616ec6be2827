#pragma once
// The terminal's keys as they arrive over time: each read goes through the key decoder, and what waits
// for more (a lone ESC, a sequence begun) settles once the escape delay has passed after its last byte
// with nothing more. A control string (a terminal's report) may take longer than the delay, but not for
// ever: one that has not ended a while after it began is given up, so that keys typed after what only
// looked like its start are keys again. Pure: the front says what it read and when; a slow link that sends
// a key in pieces, each within the delay of the one before, still gives that one key.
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
  // When what waits settles unless more arrives, or a control string is given up; none while nothing waits.
  std::optional<double> Deadline() const { return deadline_; }

  // How long a control string may take from its start; the escape delay when that is longer. A terminal
  // sends its reports in one go, far faster.
  static constexpr double kControlStringSeconds = 0.5;

 private:
  void SetDeadline(double now);

  KeyDecoder decoder_;
  double escapeDelay_;
  std::optional<double> deadline_;
  std::optional<double> stringEnds_;  // when the control string begun is given up
};

}  // namespace tolvex::platform
