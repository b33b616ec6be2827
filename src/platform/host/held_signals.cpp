#include "platform/host/held_signals.h"

#include <array>
#include <ctime>

namespace tolvex::platform {
namespace {

constexpr std::array<int, 3> kHeld = {SIGHUP, SIGINT, SIGTERM};

sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kHeld) sigaddset(&set, number);
  return set;
}

}  // namespace

HeldSignals::~HeldSignals() {
  if (held_) Release();
}

void HeldSignals::Hold() {
  if (held_) return;
  const sigset_t set = HeldSet();
  if (sigprocmask(SIG_BLOCK, &set, &previousMask_) != 0) return;
  held_ = true;
}

int HeldSignals::Release() {
  if (!held_) return 0;
  held_ = false;
  int arrived = 0;
  sigset_t pending;
  const sigset_t& previous = previousMask_;
  if (sigpending(&pending) == 0) {
    for (const int number : kHeld) {
      // A signal already held back by the caller before Hold stays pending for the caller.
      if (sigismember(&pending, number) != 1 || sigismember(&previous, number) == 1) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, number);
      const timespec now{0, 0};
      if (sigtimedwait(&one, nullptr, &now) == number && arrived == 0) arrived = number;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return arrived;
}

int HeldSignals::Arrived() {
  sigset_t pending;
  if (!held_ || sigpending(&pending) != 0) return 0;
  for (const int number : kHeld)
    if (sigismember(&pending, number) == 1 && sigismember(&previousMask_, number) != 1) return number;
  return 0;
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace tolvex::platform
