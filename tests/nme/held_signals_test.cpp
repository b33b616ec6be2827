// The host's holding of the terminating signals (SIGHUP, SIGINT, SIGTERM, SIGXCPU, SIGUSR1 ...): a signal that arrives
// while they are held waits, and Release hands it back instead of letting it end the process; one ignored at the start
// stays ignored. EndBySignal then ends a process as the signal would have, for its parent to see.
#include "platform/host/held_signals.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace tolvex::platform {
namespace {

TEST(HeldSignals, ASignalThatArrivesWhileHeldIsHandedBack) {
  for (const int number : TerminatingSignals()) {
    HeldSignals signals;
    signals.Hold();
    ASSERT_EQ(raise(number), 0);
    EXPECT_EQ(signals.Release(), number);  // and this process is still here
    EXPECT_EQ(signals.Arrived(), number);
  }
  HeldSignals quiet;
  quiet.Hold();
  EXPECT_EQ(quiet.Release(), 0);
  EXPECT_EQ(quiet.Release(), 0);  // released once only
  EXPECT_EQ(quiet.Arrived(), 0);
}

TEST(HeldSignals, TheFirstSignalIsRememberedAlsoWhenTheRunDropsIt) {
  HeldSignals signals;
  signals.Hold();
  ASSERT_EQ(raise(SIGINT), 0);
  signals.Release();  // dropped, as a failing run drops it
  signals.Hold();
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(signals.Release(), SIGTERM);
  EXPECT_EQ(signals.Arrived(), SIGINT);
}

TEST(HeldSignals, TheMaskIsAsItWasAfterwards) {
  sigset_t before, after;
  sigprocmask(SIG_BLOCK, nullptr, &before);
  {
    HeldSignals signals;
    signals.Hold();
    sigset_t during;
    sigprocmask(SIG_BLOCK, nullptr, &during);
    for (const int number : TerminatingSignals()) EXPECT_EQ(sigismember(&during, number), 1);
  }  // released on the way out
  sigprocmask(SIG_BLOCK, nullptr, &after);
  for (const int number : TerminatingSignals()) EXPECT_EQ(sigismember(&after, number), sigismember(&before, number));
}

// The child runs `body` with the signals held and ends with its exit status, unless a signal ends it first;
// it leaves no core.
int InHeldChild(const std::function<int(HeldSignals&)>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    HeldSignals signals;
    signals.Hold();
    _exit(body(signals));
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return status;
}

// The faults, sent with kill as another program sends them, wait while the signals are held, as the others do; a
// fault of the program's own ends it at once all the same: a bad memory access (reading a mapping beyond
// its file's end) and a trap instruction.
TEST(HeldSignals, AFaultSentFromOutsideWaitsButARealOneEndsTheProgram) {
  for (const int number : kFaultSignals) {
    const int status = InHeldChild([number](HeldSignals& signals) {
      if (kill(getpid(), number) != 0) return 2;
      return signals.Release() == number ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status)) << strsignal(number) << " sent while held ended the program";
    EXPECT_EQ(WEXITSTATUS(status), 0) << strsignal(number) << " was not handed back";
  }

  const int busStatus = InHeldChild([](HeldSignals&) {
    FILE* empty = tmpfile();
    if (empty == nullptr) return 2;
    void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fileno(empty), 0);
    if (mapped == MAP_FAILED) return 2;
    return static_cast<int>(*static_cast<volatile char*>(mapped)) + 99;  // beyond the end: SIGBUS
  });
  ASSERT_TRUE(WIFSIGNALED(busStatus)) << "a real bus error was held: exit status " << WEXITSTATUS(busStatus);
  EXPECT_EQ(WTERMSIG(busStatus), SIGBUS);

  const int trapStatus = InHeldChild([](HeldSignals&) {
    __builtin_trap();
    return 99;
  });
  ASSERT_TRUE(WIFSIGNALED(trapStatus)) << "a real trap was held: exit status " << WEXITSTATUS(trapStatus);
  EXPECT_TRUE(WTERMSIG(trapStatus) == SIGILL || WTERMSIG(trapStatus) == SIGTRAP) << strsignal(WTERMSIG(trapStatus));
}

// As under nohup or after trap '' HUP: the signal is neither held nor handed back, it simply does nothing.
TEST(HeldSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  for (const int number : TerminatingSignals()) {
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(number, &ignore, &previous);
    {
      HeldSignals signals;
      signals.Hold();
      sigset_t during;
      sigprocmask(SIG_BLOCK, nullptr, &during);
      EXPECT_EQ(sigismember(&during, number), 0) << number;
      ASSERT_EQ(raise(number), 0);
      EXPECT_EQ(signals.Release(), 0) << number;
      EXPECT_EQ(signals.Arrived(), 0) << number;
      sigset_t pending;
      sigpending(&pending);
      EXPECT_EQ(sigismember(&pending, number), 0) << number;
    }
    sigaction(number, &previous, nullptr);
  }
}

void NoteIt(int) {}

// A signal that the caller blocked before the program started, and that is pending for it, is the caller's:
// holding and releasing neither takes it nor unblocks it, and it never counts as one that arrived.
TEST(HeldSignals, ASignalTheCallerBlockedStaysPendingAndBlocked) {
  for (const int number : {SIGTERM, SIGUSR1, SIGRTMIN}) {
    // Caught, so that a signal let through by mistake fails the test instead of ending it.
    struct sigaction note {
    }, previous{};
    note.sa_handler = NoteIt;
    sigemptyset(&note.sa_mask);
    sigaction(number, &note, &previous);
    sigset_t one, before;
    sigemptyset(&one);
    sigaddset(&one, number);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &one, &before), 0);
    ASSERT_EQ(raise(number), 0);
    {
      HeldSignals signals;
      signals.Hold();
      EXPECT_EQ(signals.Waiting(), 0) << "signal " << number << " counted as arrived while held";
      EXPECT_EQ(signals.Release(), 0) << "signal " << number << " taken by the release";
      EXPECT_EQ(signals.Arrived(), 0) << number;
    }
    sigset_t pending, mask;
    sigpending(&pending);
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&pending, number), 1) << "signal " << number << " is no longer pending";
    EXPECT_EQ(sigismember(&mask, number), 1) << "signal " << number << " is no longer blocked";
    // The caller takes it, as a caller that blocked it would.
    const timespec now{0, 0};
    EXPECT_EQ(sigtimedwait(&one, nullptr, &now), number) << "signal " << number << " cannot be taken by the caller";
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(number, &previous, nullptr);
  }
}

// In a child that caught the signal and still blocks it, as the programs do when they end: the parent sees
// the signal, and no core.
TEST(EndBySignal, TheParentSeesTheSignal) {
  std::vector<int> numbers = TerminatingSignals();
  numbers.insert(numbers.end(), kFaultSignals.begin(), kFaultSignals.end());  // held as well
  for (const int number : numbers) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(number, NoteIt);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, number);
      sigprocmask(SIG_BLOCK, &one, nullptr);
      EndBySignal(number);
      _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << number << " did not end the child that had caught and blocked it: "
                                     << "it exited with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), number) << "the child died of another signal";
    EXPECT_FALSE(WCOREDUMP(status)) << "signal " << number << " left a core";
  }
}

}  // namespace
}  // namespace tolvex::platform
