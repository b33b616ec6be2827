#pragma once
// The BIOS keyboard: a type-ahead buffer of keystrokes and the shift-state byte.
// Fronts push keystrokes in; the PC's key services take them out.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/pc/keystroke.h"

namespace tolvex::platform {

class Keyboard {
 public:
  // The PC's buffer holds 15 keystrokes; further keys are dropped, as the BIOS drops them (with a beep there).
  static constexpr std::size_t kBufferSize = 15;

  void Push(Keystroke key);
  bool Empty() const { return buffer_.empty(); }
  std::optional<Keystroke> Take();

  std::uint8_t ShiftState() const { return shiftState_; }
  void SetShiftState(std::uint8_t state) { shiftState_ = state; }

 private:
  std::deque<Keystroke> buffer_;
  std::uint8_t shiftState_ = 0;
};

}  // namespace tolvex::platform
