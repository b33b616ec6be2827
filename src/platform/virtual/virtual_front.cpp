/*
 * Plays scripted keys to the program against a clock that only Wait moves, and only forward. Press
 * and Type fill the queue; Poll and Wait empty it from the front, each noting the time in
 * lastTaken_, from which the next key's delay counts.
 */
#include "platform/virtual/virtual_front.h"

namespace tolvex::platform {

VirtualFront::VirtualFront(int rows, bool colour, double timeOfDayAtStart)
    : rows_(rows), colour_(colour), timeOfDayAtStart_(timeOfDayAtStart) {}

void VirtualFront::Press(Keystroke key, double afterSeconds, bool typedAhead) {
  script_.push_back({key, afterSeconds, typedAhead});
}

void VirtualFront::Type(std::string_view text, double afterSeconds) {
  for (char c : text) {
    Press(KeystrokeForCharacter(static_cast<std::uint8_t>(c)), afterSeconds);
    // Only the first character carries the delay; the rest are due at once.
    afterSeconds = 0;
  }
}

void VirtualFront::Present(const TextScreen& screen) {
  ++presents_;
  if (keepScreens_) screens_.push_back(screen);
}

void VirtualFront::DeliverPending() {
  if (!pendingSignal_) return;
  const int signal = *pendingSignal_;
  // Cleared before the throw, so the signal is delivered once.
  pendingSignal_.reset();
  throw HostTermination{signal};
}

void VirtualFront::Poll(Keyboard& keyboard) {
  DeliverPending();
  // Only keys scripted as typed ahead arrive without a wait.
  while (!script_.empty() && script_.front().typedAhead) {
    keyboard.Push(script_.front().key);
    script_.pop_front();
    lastTaken_ = now_;
  }
}

void VirtualFront::Wait(Keyboard& keyboard, std::optional<double> until) {
  // Runs first, so a signal the hook raises ends this same wait.
  if (beforeWait) beforeWait(until);
  DeliverPending();
  if (hangUpSignal_) {
    const int signal = *hangUpSignal_;
    hangUpSignal_.reset();
    throw HostTermination{signal};
  }
  if (script_.empty()) {
    if (!until) throw ScriptExhausted{};
    if (*until > now_) now_ = *until;
    return;
  }
  const double due = lastTaken_ + script_.front().after;
  // With the last key taken at 10 and a delay of 5, a wait until 12 ends keyless at 12; the key
  // stays due at 15.
  if (until && *until < due) {
    if (*until > now_) now_ = *until;
    return;
  }
  if (due > now_) now_ = due;
  keyboard.Push(script_.front().key);
  script_.pop_front();
  lastTaken_ = now_;
}

void VirtualFront::Tone(int hertz, int ticks) { tones_.push_back({hertz, ticks, now_}); }

}  // namespace tolvex::platform
