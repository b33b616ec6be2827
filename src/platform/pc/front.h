#pragma once
// A front shows the PC's screen somewhere and brings keystrokes and time to it. Two exist: the terminal
// front (a real terminal, driven through its description) and the virtual front (scripted keys and a virtual clock, for
// tests). The program never sees a front; it talks to the Pc, which asks its front.
#include <cstdint>
#include <optional>

#include "platform/pc/host_termination.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_screen.h"

namespace tolvex::platform {

class Front {
 public:
  virtual ~Front() = default;

  // Brings the view of page 0 and the cursor up to date.
  virtual void Present(const TextScreen& screen) = 0;
  // The same, before work that may take long. A front may hold it back for a moment, so that work that is
  // over at once shows nothing more than it would have without it.
  virtual void PresentBeforeWork(const TextScreen& screen) { Present(screen); }

  // Moves whatever keystrokes have arrived into the keyboard without waiting.
  virtual void Poll(Keyboard& keyboard) = 0;
  // Waits, without using the processor, until a keystroke arrives (it is pushed into the keyboard) or the
  // monotonic clock reaches `until` (no limit when empty). May throw HostTermination.
  virtual void Wait(Keyboard& keyboard, std::optional<double> until) = 0;

  // Monotonic seconds since some fixed start.
  virtual double Monotonic() = 0;
  // Local time of day, in seconds since midnight, at Monotonic() == 0.
  virtual double TimeOfDayAtStart() = 0;

  // Sounds a tone of `hertz` for `ticks` timer ticks (18.2 a second).
  virtual void Tone(int hertz, int ticks) = 0;

  // The display: whether it shows colours, and its height in rows (at least 25).
  virtual bool ColourDisplay() = 0;
  virtual int Rows() = 0;
};

}  // namespace tolvex::platform
