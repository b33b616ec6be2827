#pragma once
// Our PC: the text screen, the keyboard, the clock, the speaker, DOS memory and DOS file services, behind
// a front. This is everything the program may touch of the machine.
#include <cstdint>
#include <memory>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_memory.h"
#include "platform/pc/front.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_screen.h"

namespace tolvex::platform {

class Pc {
 public:
  // The PC timer runs at 1,193,180 / 65,536 ticks a second, and the day has 1,573,040 of them.
  static constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
  static constexpr std::uint32_t kTicksPerDay = 1573040;

  Pc(Front& front, HostFileSystem& host, MemoryLayout memory = {});

  TextScreen& Screen() { return screen_; }
  const TextScreen& Screen() const { return screen_; }
  DosMemory& Memory() { return memory_; }
  FarHeap& Heap() { return heap_; }
  DosFiles& Files() { return files_; }

  // Keyboard services. KeyWaiting never waits; ReadKey shows the screen and waits for a keystroke.
  bool KeyWaiting();
  Keystroke ReadKey();
  std::uint8_t ShiftState() const { return keyboard_.ShiftState(); }

  // Clock: timer ticks since midnight.
  std::uint32_t Ticks();
  // Shows the screen and waits until `ticks` timer ticks have passed or a keystroke is waiting, without
  // using the processor. Returns true when a keystroke ended the wait.
  bool WaitTicks(std::uint32_t ticks);

  // Sends the screen to the display when it changed since it was last shown, before work that may take
  // long, which otherwise would run before a screen that only the next wait shows. (The terminal holds it
  // back for a moment, so that work that is over at once costs nothing.)
  void ShowScreen() { front_.PresentBeforeWork(screen_); }

  // Video: whether the display shows colour, and its rows.
  bool ColourDisplay() { return front_.ColourDisplay(); }
  int DisplayRows() const { return screen_.Rows(); }

  // Speaker.
  void Tone(int hertz, int ticks) { front_.Tone(hertz, ticks); }

 private:
  Front& front_;
  TextScreen screen_;
  Keyboard keyboard_;
  DosMemory memory_;
  FarHeap heap_;
  DosFiles files_;
};

}  // namespace tolvex::platform
