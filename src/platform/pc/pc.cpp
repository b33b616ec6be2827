#include "platform/pc/pc.h"

#include <cmath>

namespace tolvex::platform {

Pc::Pc(Front& front, HostFileSystem& host, MemoryLayout memory)
    : front_(front),
      screen_(front.Rows()),
      memory_(memory),
      heap_(memory_, memory),
      files_(host, host.CurrentDirectory()) {}

bool Pc::KeyWaiting() {
  if (keyboard_.Empty()) front_.Poll(keyboard_);
  return !keyboard_.Empty();
}

Keystroke Pc::ReadKey() {
  while (keyboard_.Empty()) {
    front_.Present(screen_);
    front_.Wait(keyboard_, std::nullopt);
  }
  return *keyboard_.Take();
}

std::uint32_t Pc::Ticks() {
  const double seconds = front_.TimeOfDayAtStart() + front_.Monotonic();
  const auto ticks = static_cast<std::uint64_t>(std::floor(seconds * kTicksPerSecond));
  return static_cast<std::uint32_t>(ticks % kTicksPerDay);
}

bool Pc::WaitTicks(std::uint32_t ticks) {
  // The wait ends on the tick boundary itself, so a tick count read afterwards has moved on by `ticks`.
  const double start = front_.TimeOfDayAtStart() + front_.Monotonic();
  const double boundary = (std::floor(start * kTicksPerSecond) + ticks) / kTicksPerSecond;
  // A hair past the boundary, so that rounding never leaves the tick count one short.
  const double until = boundary + 1e-6 - front_.TimeOfDayAtStart();
  // A key already waiting ends the wait before it begins, so the screen need not be shown for it.
  if (KeyWaiting()) return true;
  front_.Present(screen_);
  while (keyboard_.Empty() && front_.Monotonic() < until) front_.Wait(keyboard_, until);
  return !keyboard_.Empty();
}

}  // namespace tolvex::platform
