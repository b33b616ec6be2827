#pragma once
// The terminal front: page 0 of the PC's screen drawn on the terminal through its description, keys read
// from it as raw bytes, the signals of the run, the clock of the host and its bell. Made only by
// RunInTerminal, after the terminal checks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/front.h"
#include "platform/terminal/key_arrival.h"
#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_description.h"
#include "platform/terminal/terminal_port.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_view.h"
#include "text/utf8.h"

namespace tolvex::platform {

class TerminalFront final : public Front {
 public:
  // Takes the terminal over: raw mode, the alternate screen, keypad transmit mode. `description` and
  // `signals` must outlive the front; `utf8` tells whether glyphs and keys are UTF-8 (Utf8Locale); `shell`
  // holds the terminal's modes as the shell left them (TerminalProblem), given back at the end.
  TerminalFront(SignalChannel& signals, const TerminalDescription& description, bool utf8, const termios& shell);
  ~TerminalFront() override;
  TerminalFront(const TerminalFront&) = delete;
  TerminalFront& operator=(const TerminalFront&) = delete;

  // Gives the terminal back for good, as it was; never waits long for a terminal that does not read.
  void Close();
  // After Close: writes text on the terminal, waiting only a bounded time.
  void Write(std::string_view text);
  // Whether anything written now could still reach a reader: not after a hang-up or a terminal that
  // stopped reading, so that no text is made for nobody.
  bool Writable() const { return !vanished_ && !stalled_; }
  bool Utf8() const { return utf8_; }
  const TerminalProfile& Profile() const { return profile_; }
  DisplayKind Display() const { return display_; }
  // What of the screen the terminal shows now (clipped to it when it is too small).
  View FinalView();
  // Acts on signals that have arrived, without waiting, for work that may take long between waits.
  // May throw HostTermination.
  void CheckSignals();
  // The signal the run was ended for (thrown as HostTermination), 0 when none.
  int EndingSignal() const { return endingSignal_; }

  void Present(const TextScreen& screen) override;
  // Shown once the work has gone on for a moment (looked at in CheckSignals, between reads of a file).
  void PresentBeforeWork(const TextScreen& screen) override;
  void Poll(Keyboard& keyboard) override;
  void Wait(Keyboard& keyboard, std::optional<double> until) override;
  double Monotonic() override;
  double TimeOfDayAtStart() override { return timeOfDayAtStart_; }
  void Tone(int hertz, int ticks) override;
  bool ColourDisplay() override { return display_ != DisplayKind::Monochrome; }
  int Rows() override { return rows_; }

 private:
  void Enter(TerminalSize size);  // `size`: the terminal's now

  void GiveBack();
  void Send();                      // everything queued, waiting as long as the terminal needs
  void SendWithin(double seconds);  // as much as the terminal takes within that time
  void HandleSignals();
  void Act(int signal);
  void Redraw();  // after the terminal's contents were lost or its size changed
  void ShowNotice(TerminalSize size);
  void ReadInput();
  // The escape delay's end for a sequence cut short, and the limit of keys waiting.
  void TickKeys();
  // Waits up to `timeout` ms (-1: for ever) for keys or signals, then takes what came; false when a
  // signal handler cut the wait short.
  bool Look(int timeout);
  bool Deliver(Keyboard& keyboard);  // whether a key reached the keyboard
  [[noreturn]] void Vanish();

  SignalChannel& signals_;
  TerminalPort port_;
  TerminalProfile profile_;
  bool utf8_ = false;
  bool linuxConsole_ = false;
  DisplayKind display_ = DisplayKind::Monochrome;
  ScreenRenderer renderer_;
  KeyArrival keys_;
  std::vector<PcKey> arrived_;
  std::vector<int> deferred_;  // signals that came while output waited, acted on afterwards

  int rows_ = 25;
  std::optional<View> view_;
  std::string out_;
  const TextScreen* screen_ = nullptr;  // the screen last presented
  const TextScreen* due_ = nullptr;     // a screen to show once `dueAt_` has passed
  double dueAt_ = 0;
  double nextSignalLook_ = 0;  // CheckSignals looks again from then on
  std::uint64_t shownVersion_ = 0;
  bool closed_ = false;
  bool vanished_ = false;
  bool stalled_ = false;  // the terminal took nothing for a while as the run gave it back
  bool toneSet_ = false;
  int endingSignal_ = 0;
  double startSeconds_ = 0;
  double timeOfDayAtStart_ = 0;
};

}  // namespace tolvex::platform
