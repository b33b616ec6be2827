#include "platform/terminal/terminal_front.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "platform/pc/cp437.h"

namespace tolvex::platform {
namespace {

static_assert(ansi::Black == COLOR_BLACK && ansi::Red == COLOR_RED && ansi::Green == COLOR_GREEN &&
              ansi::Yellow == COLOR_YELLOW && ansi::Blue == COLOR_BLUE && ansi::Magenta == COLOR_MAGENTA &&
              ansi::Cyan == COLOR_CYAN && ansi::White == COLOR_WHITE);

// Our own key codes for the sequences we teach curses, clear of the codes it gives extended keys.
constexpr int kOwnKeyCodes = KEY_MAX + 1000;

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

bool Utf8Locale() {
  std::string codeset = nl_langinfo(CODESET);
  std::transform(codeset.begin(), codeset.end(), codeset.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return codeset == "utf-8" || codeset == "utf8";
}

chtype AlternateOf(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::HLine: return ACS_HLINE;
    case LineGlyph::VLine: return ACS_VLINE;
    case LineGlyph::ULCorner: return ACS_ULCORNER;
    case LineGlyph::URCorner: return ACS_URCORNER;
    case LineGlyph::LLCorner: return ACS_LLCORNER;
    case LineGlyph::LRCorner: return ACS_LRCORNER;
    case LineGlyph::LTee: return ACS_LTEE;
    case LineGlyph::RTee: return ACS_RTEE;
    case LineGlyph::TTee: return ACS_TTEE;
    case LineGlyph::BTee: return ACS_BTEE;
    case LineGlyph::Plus: return ACS_PLUS;
    case LineGlyph::CkBoard: return ACS_CKBOARD;
    case LineGlyph::Block: return ACS_BLOCK;
    case LineGlyph::None: break;
  }
  return ' ';
}

}  // namespace

TerminalFront::TerminalFront(SignalChannel& signals) : signals_(signals) {
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw TerminalUnusable(std::string("cannot start curses on a terminal of type \"") + (term ? term : "") + "\"");
  }
  set_term(screen_);
  // Curses would otherwise poll the keyboard while it refreshes, and break a refresh off for a waiting key.
  typeahead(-1);
  // ESC must answer at once; a user's own ESCDELAY is curses' to honour.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(0);
  cursorVisibility_ = 0;

  utf8_ = Utf8Locale();
  const char* term = std::getenv("TERM");
  linuxConsole_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  if (has_colors() && std::getenv("NO_COLOR") == nullptr) {
    start_color();
    display_ = COLORS >= 16 ? DisplayKind::Colour16 : DisplayKind::Colour8;
  }
  rows_ = std::clamp(LINES, 25, kMaxRows);
  TeachKeys();

  timespec monotonic{}, realtime{};
  clock_gettime(CLOCK_MONOTONIC, &monotonic);
  clock_gettime(CLOCK_REALTIME, &realtime);
  startSeconds_ = Seconds(monotonic);
  tm local{};
  localtime_r(&realtime.tv_sec, &local);
  timeOfDayAtStart_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                      static_cast<double>(realtime.tv_nsec) / 1e9;
}

TerminalFront::~TerminalFront() {
  Close();
  if (screen_ != nullptr) delscreen(screen_);
}

void TerminalFront::Close() {
  if (closed_) return;
  closed_ = true;
  // The console keeps a changed bell for everyone after us: give it back its own.
  if (toneSet_ && !vanished_) putp("\033[10]\033[11]");
  curs_set(1);
  endwin();
}

void TerminalFront::TeachKeys() {
  // The keys curses knows from the terminal description, by the names it gives them.
  for (int code = KEY_MIN; code <= KEY_MAX; ++code) {
    const char* name = keyname(code);
    if (name == nullptr) continue;
    if (auto key = KeyNamed(name)) keyCodes_[code] = *key;
  }
  int own = kOwnKeyCodes;
  const auto teach = [&](const char* sequence, TerminalKey key) {
    const int code = key_defined(sequence);
    if (code > 0) {
      keyCodes_.emplace(code, key);  // the description's meaning stands
    } else if (code == 0) {
      define_key(sequence, own);
      keyCodes_[own++] = key;
    }
  };
  for (const auto& extended : ExtendedKeyNames()) {
    const std::string name(extended.name);
    const char* sequence = tigetstr(name.c_str());
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) teach(sequence, extended.key);
  }
  for (const auto& known : KnownKeySequences()) teach(std::string(known.sequence).c_str(), known.key);
}

short TerminalFront::PairFor(int foreground, int background) {
  auto& pair = pairs_[static_cast<std::size_t>(foreground * 8 + background)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS) {
    init_pair(nextPair_, static_cast<short>(foreground), static_cast<short>(background));
    pair = nextPair_++;
  }
  return pair;
}

void TerminalFront::DrawRow(int row) {
  if (row >= LINES) return;
  std::array<cchar_t, kColumns> cells{};
  const std::size_t base = static_cast<std::size_t>(row) * kColumns * 2;
  for (std::size_t column = 0; column < kColumns; ++column) {
    const std::uint8_t code = shown_[base + column * 2];
    const CellLook look = LookOf(shown_[base + column * 2 + 1], display_);
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    if (look.underline) attributes |= A_UNDERLINE;
    const short pair = display_ == DisplayKind::Monochrome ? short{0} : PairFor(look.foreground, look.background);
    std::array<wchar_t, 2> text{};
    if (utf8_) {
      text[0] = static_cast<wchar_t>(Cp437ToUnicode(code));
    } else if (const LineGlyph line = LineGlyphOf(code); line != LineGlyph::None) {
      const chtype alternate = AlternateOf(line);
      text[0] = static_cast<wchar_t>(alternate & A_CHARTEXT);
      attributes |= static_cast<attr_t>(alternate & A_ATTRIBUTES);
    } else {
      text[0] = static_cast<wchar_t>(static_cast<unsigned char>(AsciiFallback(code)));
    }
    setcchar(&cells[column], text.data(), attributes, pair, nullptr);
  }
  mvwadd_wchnstr(stdscr, row, 0, cells.data(), std::min(kColumns, COLS));
}

void TerminalFront::PlaceCursor() {
  const bool seen = cursorSeen_ && cursorRow_ <= LINES && cursorColumn_ <= COLS;
  const int visibility = seen ? 1 : 0;
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
  }
  // A hidden cursor waits in the bottom right corner, for terminals that cannot hide it.
  if (seen) wmove(stdscr, cursorRow_ - 1, cursorColumn_ - 1);
  else wmove(stdscr, std::min(LINES, shownRows_) - 1, std::min(COLS, kColumns) - 1);
}

void TerminalFront::Present(const TextScreen& screen) {
  if (closed_) return;
  if (presented_ && screen.Version() == shownVersion_) return;
  const int rows = std::min(screen.Rows(), kMaxRows);
  const bool everything = !presented_ || rows != shownRows_;
  const auto memory = screen.Memory();
  constexpr std::size_t kRowBytes = kColumns * 2;
  for (int row = 0; row < rows; ++row) {
    const std::size_t base = static_cast<std::size_t>(row) * kRowBytes;
    if (!everything && std::memcmp(&shown_[base], &memory[base], kRowBytes) == 0) continue;
    std::memcpy(&shown_[base], &memory[base], kRowBytes);
    DrawRow(row);
  }
  shownRows_ = rows;
  shownVersion_ = screen.Version();
  presented_ = true;
  cursorSeen_ = screen.CursorSeen();
  cursorRow_ = screen.CursorRow();
  cursorColumn_ = screen.CursorColumn();
  PlaceCursor();
  wrefresh(stdscr);
}

void TerminalFront::RepaintAll() {
  if (closed_) return;
  werase(stdscr);
  for (int row = 0; row < shownRows_; ++row) DrawRow(row);
  PlaceCursor();
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

void TerminalFront::Resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  RepaintAll();
}

void TerminalFront::Suspend() {
  // Give the terminal back while stopped; the stop itself cannot be caught, and we resume right here.
  endwin();
  raise(SIGSTOP);
  Resize();
}

void TerminalFront::Vanish() {
  vanished_ = true;
  throw HostTermination{0};
}

void TerminalFront::HandleSignals() {
  for (const int signal : signals_.Take()) {
    switch (signal) {
      case SIGWINCH: Resize(); break;
      case SIGTSTP: Suspend(); break;
      case SIGCONT: Resize(); break;
      default:
        if (signal == SIGHUP) vanished_ = true;
        throw HostTermination{signal};
    }
  }
}

bool TerminalFront::Drain(Keyboard& keyboard) {
  std::vector<TerminalInput> inputs;
  // Bounded, so that a flood of input cannot keep the program from running.
  for (int count = 0; count < 256; ++count) {
    wint_t input = 0;
    const int result = wget_wch(stdscr, &input);
    if (result == ERR) break;
    if (result == KEY_CODE_YES) {
      const auto found = keyCodes_.find(static_cast<int>(input));
      inputs.push_back(found != keyCodes_.end() ? TerminalInput::Pressed(found->second) : TerminalInput{});
    } else {
      inputs.push_back(TerminalInput::Typed(static_cast<char32_t>(input)));
    }
  }
  if (!inputs.empty()) emptyReadings_ = 0;
  for (const PcKey& key : TranslateInputs(inputs)) {
    keyboard.SetShiftState(key.shiftState);
    keyboard.Push(key.key);
  }
  return !inputs.empty();
}

void TerminalFront::Poll(Keyboard& keyboard) {
  if (closed_) return;
  HandleSignals();
  Drain(keyboard);
}

void TerminalFront::Wait(Keyboard& keyboard, std::optional<double> until) {
  if (closed_) return;
  HandleSignals();
  if (Drain(keyboard)) return;
  int timeout = -1;
  if (until) {
    const double left = *until - Monotonic();
    if (left <= 0) return;
    // Rounded up, so that the wait never ends just short of `until` and spins.
    timeout = static_cast<int>(std::min(std::ceil(left * 1000.0), 86'400'000.0));
  }
  std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {signals_.Fd(), POLLIN, 0}}};
  const int ready = poll(watched.data(), watched.size(), timeout);
  if (ready < 0) {
    if (errno == EINTR) return;
    throw std::system_error(errno, std::generic_category(), "poll");
  }
  if (watched[1].revents != 0) HandleSignals();
  if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) Vanish();
  if ((watched[0].revents & POLLIN) != 0) {
    if (Drain(keyboard)) return;
    // Readable with nothing to read, again and again: the end of the input.
    int pending = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending == 0) {
      if (++emptyReadings_ >= 3) Vanish();
    }
  }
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
    const std::string setting = "\033[10;" + std::to_string(hertz) + "]\033[11;" + std::to_string(milliseconds) + "]";
    putp(setting.c_str());
    toneSet_ = true;
  }
  beep();
}

}  // namespace tolvex::platform
