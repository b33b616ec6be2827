#include "platform/terminal/terminal_front.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <system_error>

namespace tolvex::platform {
namespace {

// Bounded, so that giving the terminal back never hangs on a terminal that has stopped reading.
constexpr double kGiveUpSeconds = 0.5;
// Work that takes longer than this shows the screen as it stood before it.
constexpr double kWorkShownAfter = 0.1;
// How often work between waits looks at the signals that have arrived.
constexpr double kSignalLookSeconds = 0.01;
// Keys that wait for the program beyond this are dropped, as a flood would otherwise pile up.
constexpr std::size_t kMostKeysWaiting = 64;

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

DisplayKind DisplayOf(const TerminalProfile& profile) {
  if (std::getenv("NO_COLOR") != nullptr) return DisplayKind::Monochrome;
  if (profile.colours <= 0 || !profile.foreground || !profile.background) return DisplayKind::Monochrome;
  return profile.colours >= 16 ? DisplayKind::Colour16 : DisplayKind::Colour8;
}

KeyDecoderOptions KeyOptions(const TerminalDescription& description, bool utf8) {
  KeyDecoderOptions options;
  options.utf8 = utf8;
  for (const TerminfoKey& named : TerminfoKeyNames())
    if (std::string sequence = description.RawString(std::string(named.name).c_str()); !sequence.empty())
      options.described.emplace_back(std::move(sequence), named.key);
  if (!utf8) {
    // The locale's own meaning of each byte above 127, where it has one.
    for (int byte = 128; byte < 256; ++byte) {
      std::mbstate_t state{};
      wchar_t wide = 0;
      const char c = static_cast<char>(byte);
      if (std::mbrtowc(&wide, &c, 1, &state) == 1)
        options.highBytes[static_cast<std::size_t>(byte - 128)] = static_cast<char32_t>(wide);
    }
  }
  return options;
}

double EscapeDelay() {
  // A user's own ESCDELAY (milliseconds) is honoured, as curses honours it.
  if (const char* text = std::getenv("ESCDELAY"); text != nullptr) {
    char* end = nullptr;
    const long milliseconds = std::strtol(text, &end, 10);
    if (end != text && milliseconds >= 0 && milliseconds <= 10000) return static_cast<double>(milliseconds) / 1000.0;
  }
  return 0.025;
}

// The notice's lines, each cut to `width` characters, for the terminal.
std::string Lines(const std::string& text, int width) {
  std::string lines;
  std::size_t at = 0;
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (at > 0) lines.append("\r\n");
    lines.append(text.substr(at, std::min(end - at, limit)));
    at = end + 1;
  }
  return lines;
}

}  // namespace

TerminalFront::TerminalFront(SignalChannel& signals, const TerminalDescription& description, bool utf8,
                             const termios& shell)
    : signals_(signals),
      port_(shell),
      profile_(ProfileOf(description)),
      utf8_(utf8),
      linuxConsole_(description.Type().rfind("linux", 0) == 0),
      display_(DisplayOf(profile_)),
      renderer_(profile_, display_, utf8_),
      keys_(KeyOptions(description, utf8_), EscapeDelay()) {
  const TerminalSize size = port_.Size();
  rows_ = ScreenRowsFor(size);
  view_ = ViewOf(size, rows_);

  timespec monotonic{}, realtime{};
  clock_gettime(CLOCK_MONOTONIC, &monotonic);
  clock_gettime(CLOCK_REALTIME, &realtime);
  startSeconds_ = Seconds(monotonic);
  tm local{};
  localtime_r(&realtime.tv_sec, &local);
  timeOfDayAtStart_ =
      local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(realtime.tv_nsec) / 1e9;
  Enter(size);
}

TerminalFront::~TerminalFront() { Close(); }

void TerminalFront::Enter(TerminalSize size) {
  std::string leave = profile_.lineDrawingOff + profile_.reset + profile_.showCursor + profile_.keypadOff;
  leave += profile_.leaveScreen.empty() ? "\r\n" : profile_.leaveScreen;
  port_.OnFault(leave);
  port_.Raw();
  out_ += profile_.enterScreen;
  if (!utf8_) out_ += profile_.enableLineDrawing;
  out_ += profile_.keypadOn;
  // Sent with the first frame: the terminal sees no blank screen before it.
  renderer_.Forget(size);
}

void TerminalFront::GiveBack() {
  renderer_.Release(out_);
  out_ += profile_.keypadOff;
  if (profile_.leaveScreen.empty()) {
    // Without an alternate screen the shell goes on below the last row.
    if (const TerminalSize size = port_.Size(); size.rows > 0) out_ += profile_.place(size.rows - 1, 0);
  }
  out_ += profile_.leaveScreen;
  SendWithin(kGiveUpSeconds);
  out_.clear();
  port_.Restore();
}

void TerminalFront::Close() {
  if (closed_) return;
  closed_ = true;
  // Also after a hang-up: the terminal may still be there (a hang-up sent by hand), and writing to one that
  // is gone fails at once.
  // The console keeps a changed bell for everyone after us: give it back its own.
  if (toneSet_) out_ += "\033[10]\033[11]";
  GiveBack();
}

void TerminalFront::Write(std::string_view text) {
  if (!vanished_ && !stalled_) WriteWithin(port_.OutputFd(), text, kGiveUpSeconds);
}

View TerminalFront::FinalView() {
  const TerminalSize size = port_.Size();
  if (size.rows <= 0 || size.columns <= 0) return {rows_, kColumns};
  return {std::min(rows_, size.rows), std::min(kColumns, size.columns)};
}

void TerminalFront::Send() {
  while (!out_.empty()) {
    const long taken = port_.WriteSome(out_);
    if (taken < 0) Vanish();
    out_.erase(0, static_cast<std::size_t>(taken));
    if (out_.empty()) break;
    // The terminal takes no more for now: wait for it, for a signal, or for keys, whichever comes first.
    std::array<pollfd, 3> watched{
        {{port_.OutputFd(), POLLOUT, 0}, {signals_.Fd(), POLLIN, 0}, {port_.InputFd(), POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) Vanish();
    if (watched[1].revents != 0) {
      for (const int signal : signals_.Take()) {
        // Termination and stop act at once; a size change and a continue wait for this output.
        if (signal == SIGWINCH || signal == SIGCONT) deferred_.push_back(signal);
        else Act(signal);
      }
    }
    if ((watched[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) Vanish();
    if ((watched[2].revents & POLLIN) != 0) ReadInput();
  }
}

void TerminalFront::SendWithin(double seconds) {
  const double deadline = Monotonic() + seconds;
  while (!out_.empty()) {
    const long taken = port_.WriteSome(out_);
    if (taken < 0) {
      vanished_ = true;
      return;
    }
    out_.erase(0, static_cast<std::size_t>(taken));
    if (out_.empty()) return;
    const double left = deadline - Monotonic();
    pollfd watched{port_.OutputFd(), POLLOUT, 0};
    if (left <= 0 || (poll(&watched, 1, static_cast<int>(std::ceil(left * 1000))) <= 0 && errno != EINTR) ||
        (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      stalled_ = true;  // the terminal reads no more: nothing else is tried on it
      return;
    }
  }
}

void TerminalFront::CheckSignals() {
  if (closed_) return;
  // Looked at every few milliseconds, not at every buffer a load fills: a long load still ends on a signal
  // at once, and a short one makes no empty read of the signals after each of its reads.
  const double now = Monotonic();
  if (now < nextSignalLook_) return;
  nextSignalLook_ = now + kSignalLookSeconds;
  HandleSignals();
  if (due_ != nullptr && now >= dueAt_) Present(*due_);
}

void TerminalFront::PresentBeforeWork(const TextScreen& screen) {
  if (closed_ || due_ != nullptr) return;
  due_ = &screen;
  dueAt_ = Monotonic() + kWorkShownAfter;
}

void TerminalFront::HandleSignals() {
  std::vector<int> signals;
  signals.swap(deferred_);
  for (const int signal : signals_.Take()) signals.push_back(signal);
  for (const int signal : signals) Act(signal);
}

void TerminalFront::Act(int signal) {
  switch (signal) {
    case SIGWINCH: Redraw(); break;
    case SIGTSTP:
      // Stopped with the terminal given back; SIGCONT takes it over again, whoever continues us.
      GiveBack();
      raise(SIGSTOP);
      break;
    case SIGCONT:
      Enter(port_.Size());

      Redraw();
      break;
    default:
      if (signal == SIGHUP) vanished_ = true;
      if (endingSignal_ == 0) endingSignal_ = signal;
      throw HostTermination{signal};
  }
}

void TerminalFront::Redraw() {
  const TerminalSize size = port_.Size();
  view_ = ViewOf(size, rows_);
  renderer_.Forget(size);
  if (!view_) {
    ShowNotice(size);
    return;
  }
  if (screen_ != nullptr) renderer_.Render(*screen_, *view_, out_);
  Send();
}

void TerminalFront::ShowNotice(TerminalSize size) {
  out_ += profile_.reset;
  out_ += profile_.clearScreen.empty() ? profile_.place(0, 0) + profile_.eraseBelow : profile_.clearScreen;
  out_ += Lines(EnlargeNotice(size), size.columns);
  out_ += profile_.hideCursor;
  Send();
}

void TerminalFront::ReadInput() {
  std::array<std::uint8_t, 1024> buffer{};
  for (int reads = 0; reads < 64; ++reads) {
    std::size_t count = 0;
    const TerminalPort::Read result = port_.ReadSome(buffer, count);
    if (result == TerminalPort::Read::End) Vanish();
    if (result == TerminalPort::Read::Nothing) break;
    keys_.Read(std::span<const std::uint8_t>(buffer.data(), count), Monotonic(), arrived_);
    // Less than the buffer holds is all the terminal had: what comes later, the next wait sees.
    if (count < buffer.size()) break;
  }
  TickKeys();
}

void TerminalFront::TickKeys() {
  // A sequence cut short waits the escape delay after its last byte, then counts as it stands.
  keys_.Tick(Monotonic(), arrived_);
  if (arrived_.size() > kMostKeysWaiting) arrived_.resize(kMostKeysWaiting);
}

bool TerminalFront::Look(int timeout) {
  // One call tells both whether keys and whether signals wait: nothing is read that is not there.
  std::array<pollfd, 2> watched{{{port_.InputFd(), POLLIN, 0}, {signals_.Fd(), POLLIN, 0}}};
  const int ready = poll(watched.data(), watched.size(), timeout);
  if (ready < 0) {
    if (errno == EINTR) return false;
    throw std::system_error(errno, std::generic_category(), "poll");
  }
  if (watched[1].revents != 0 || !deferred_.empty()) HandleSignals();
  // The end of the input is only what the terminal reports as its end: a hang-up, or a read of nothing.
  if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) Vanish();
  if (watched[0].revents != 0) ReadInput();
  else TickKeys();
  return true;
}

bool TerminalFront::Deliver(Keyboard& keyboard) {
  if (arrived_.empty()) return false;
  // While the window is too small nothing is shown, so nothing is taken either.
  const bool shown = view_.has_value();
  if (shown) {
    for (const PcKey& key : arrived_) {
      keyboard.SetShiftState(key.shiftState);
      keyboard.Push(key.key);
    }
  }
  arrived_.clear();
  return shown;
}

void TerminalFront::Vanish() {
  vanished_ = true;
  throw HostTermination{0};
}

void TerminalFront::Present(const TextScreen& screen) {
  due_ = nullptr;
  if (closed_) return;
  if (screen_ == &screen && screen.Version() == shownVersion_) return;
  screen_ = &screen;
  shownVersion_ = screen.Version();
  if (!view_) return;  // the notice stands until the window is large enough again
  renderer_.Render(screen, *view_, out_);
  Send();
}

void TerminalFront::Poll(Keyboard& keyboard) {
  if (closed_) return;
  if (Look(0)) Deliver(keyboard);
}

void TerminalFront::Wait(Keyboard& keyboard, std::optional<double> until) {
  if (closed_) return;
  // A size change or a continue that waited for output is acted on before any key is given.
  if (!deferred_.empty()) HandleSignals();
  TickKeys();
  if (Deliver(keyboard)) return;
  std::optional<double> wake = until;
  if (const auto deadline = keys_.Deadline(); deadline && (!wake || *deadline < *wake)) wake = deadline;
  int timeout = -1;
  if (wake) {
    const double left = *wake - Monotonic();
    // Its time is up: what is there is taken, without waiting.
    if (left <= 0 && wake == until) return Poll(keyboard);
    // Rounded up, so that the wait never ends just short of its time and spins.
    timeout = static_cast<int>(std::clamp(std::ceil(left * 1000.0), 0.0, 86'400'000.0));
  }
  // Keys or signals that are there already end the wait at once.
  if (Look(timeout)) Deliver(keyboard);
}

double TerminalFront::Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Seconds(now) - startSeconds_;
}

void TerminalFront::Tone(int hertz, int ticks) {
  if (closed_) return;
  if (linuxConsole_) {
    // The Linux console sets the bell's pitch and length from these.
    const int milliseconds = static_cast<int>(std::lround(ticks * 1000 / 18.2));
    out_ += "\033[10;" + std::to_string(hertz) + "]\033[11;" + std::to_string(milliseconds) + "]";
    toneSet_ = true;
  }
  out_ += profile_.bell.empty() ? profile_.flash : profile_.bell;
  Send();
}

}  // namespace tolvex::platform
