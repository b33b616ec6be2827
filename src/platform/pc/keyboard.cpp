/*
 * A bounded first-in, first-out queue: when it is full the newest key is lost, not the oldest.
 */
#include "platform/pc/keyboard.h"

namespace tolvex::platform {

void Keyboard::Push(Keystroke key) {
  if (buffer_.size() < kBufferSize) buffer_.push_back(key);
}

std::optional<Keystroke> Keyboard::Take() {
  if (buffer_.empty()) return std::nullopt;
  Keystroke key = buffer_.front();
  buffer_.pop_front();
  return key;
}

}  // namespace tolvex::platform
