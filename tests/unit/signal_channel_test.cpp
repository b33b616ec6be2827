// The signals of a terminal run: every signal of the system has one way of ending it (a run's end, a fault
// that gives the terminal back first, or none), and a signal ignored at the start stays ignored.
#include "platform/terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <set>

#include "platform/terminal/terminal_port.h"

namespace tolvex::platform {
namespace {

bool In(const auto& signals, int signal) { return std::find(signals.begin(), signals.end(), signal) != signals.end(); }

// A signal no way covers would end the program with the terminal left raw.
TEST(SignalChannel, EverySignalHasOneWay) {
  const std::vector<int> terminating = SignalChannel::Terminating();
  const std::vector<int> taken = SignalChannel::Taken();
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    const int ways = In(terminating, signal) + In(kFaultSignals, signal) +
                     In(std::array{SIGKILL, SIGSTOP}, signal) +                    // cannot be caught
                     In(std::array{SIGCHLD, SIGURG, SIGWINCH, SIGCONT}, signal) +  // do nothing of themselves
                     In(std::array{SIGTSTP, SIGTTIN, SIGTTOU}, signal) +           // stop
                     (signal == SIGXFSZ) +                    // ignored: a write beyond the limit fails instead
                     (signal > SIGSYS && signal < SIGRTMIN);  // the C library's own
    EXPECT_EQ(ways, 1) << signal << " " << strsignal(signal);
  }
  for (const int signal : {SIGTSTP, SIGCONT, SIGWINCH}) EXPECT_TRUE(In(taken, signal)) << strsignal(signal);
}

struct Ignoring {
  explicit Ignoring(int signal) : signal_(signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal_, &ignore, &previous_);
  }
  ~Ignoring() { sigaction(signal_, &previous_, nullptr); }
  Ignoring(const Ignoring&) = delete;
  Ignoring& operator=(const Ignoring&) = delete;
  int signal_;
  struct sigaction previous_ {};
};

TEST(SignalChannel, TakesWhatArrivesAndDropsWhatIsIgnored) {
  const std::set<int> ignoredOnes = {SIGHUP, SIGINT, SIGTSTP, SIGPIPE};
  Ignoring hup(SIGHUP), interrupt(SIGINT), stop(SIGTSTP), pipe(SIGPIPE);
  sigset_t before;
  sigprocmask(SIG_BLOCK, nullptr, &before);
  {
    SignalChannel channel;
    for (const int signal : {SIGHUP, SIGINT, SIGTSTP, SIGPIPE, SIGTERM, SIGWINCH}) ASSERT_EQ(raise(signal), 0);
    const std::vector<int> arrived = channel.Take();
    EXPECT_EQ(std::set<int>(arrived.begin(), arrived.end()), (std::set<int>{SIGTERM, SIGWINCH}));

    // Of a stop, a size change and a termination, the termination; the rest is dropped.
    for (const int signal : {SIGWINCH, SIGUSR1, SIGCONT}) ASSERT_EQ(raise(signal), 0);
    EXPECT_EQ(channel.TakeTermination(), SIGUSR1);
    EXPECT_TRUE(channel.Take().empty());
    ASSERT_EQ(raise(SIGWINCH), 0);
    EXPECT_EQ(channel.TakeTermination(), 0);
  }
  // The mask as it was, still ignored afterwards, and nothing left pending.
  sigset_t after;
  sigprocmask(SIG_BLOCK, nullptr, &after);
  for (int signal = 1; signal <= SIGRTMAX; ++signal)
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << strsignal(signal);
  for (const int signal : ignoredOnes) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(signal);
  }
  sigset_t pending;
  sigpending(&pending);
  for (const int signal : {SIGTERM, SIGWINCH, SIGUSR1}) EXPECT_EQ(sigismember(&pending, signal), 0);
}

}  // namespace
}  // namespace tolvex::platform
