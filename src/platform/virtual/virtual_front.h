#pragma once
// The virtual front, for tests: keystrokes come from a script, the clock is virtual and jumps ahead instead
// of waiting, tones are recorded, and the screen is read straight from the PC's display memory.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/front.h"

namespace tolvex::platform {

// Thrown when the program waits for a key that the script does not have: the test forgot a key.
struct ScriptExhausted {};

class VirtualFront final : public Front {
 public:
  struct ToneRecord {
    int hertz;
    int ticks;
    double at;
    friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
  };

  explicit VirtualFront(int rows = 25, bool colour = true, double timeOfDayAtStart = 12 * 3600.0);

  // Scripts a keystroke. It is pressed `afterSeconds` of virtual time after the previous scripted key was
  // taken (or after the start), but only ever while the program waits: keys are never typed ahead
  // unless `typedAhead` is set, in which case it is already waiting at the next look at the keyboard.
  void Press(Keystroke key, double afterSeconds = 0, bool typedAhead = false);
  // Scripts each character of a code page 437 text as its keystroke.
  void Type(std::string_view text, double afterSeconds = 0);
  // Called at the start of every wait of the program: for a key (no `until`), or in a pause. What a test
  // does there happens while the program waits, after the screen was shown.
  std::function<void(std::optional<double> until)> beforeWait;

  // A termination signal arrives at the program's next wait.
  void HangUpAtNextWait(int signal) { hangUpSignal_ = signal; }
  // A termination signal arrives now, wherever the program is: it sees it the next time it looks at the
  // host (a look at the keyboard or a wait), as the terminal front sees a signal. Until then it is pending.
  void TerminationArrives(int signal) { pendingSignal_ = signal; }
  bool TerminationPending() const { return pendingSignal_.has_value(); }

  // Keeps a copy of the screen at every Present, for tests that look at what stood there while it waited.
  void KeepScreens(bool keep) { keepScreens_ = keep; }
  const std::vector<TextScreen>& Screens() const { return screens_; }

  std::size_t KeysLeft() const { return script_.size(); }
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  int Presents() const { return presents_; }
  double Now() const { return now_; }

  void Present(const TextScreen& screen) override;
  void Poll(Keyboard& keyboard) override;
  void Wait(Keyboard& keyboard, std::optional<double> until) override;
  double Monotonic() override { return now_; }
  double TimeOfDayAtStart() override { return timeOfDayAtStart_; }
  void Tone(int hertz, int ticks) override;
  bool ColourDisplay() override { return colour_; }
  int Rows() override { return rows_; }

 private:
  struct Scripted {
    Keystroke key;
    double after;
    bool typedAhead;
  };
  std::deque<Scripted> script_;
  double lastTaken_ = 0;
  double now_ = 0;
  int rows_;
  bool colour_;
  double timeOfDayAtStart_;
  std::vector<ToneRecord> tones_;
  int presents_ = 0;
  std::optional<int> hangUpSignal_;
  std::optional<int> pendingSignal_;
  void DeliverPending();
  bool keepScreens_ = false;
  std::vector<TextScreen> screens_;
};

}  // namespace tolvex::platform
