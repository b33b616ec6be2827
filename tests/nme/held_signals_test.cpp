// The host's holding of SIGHUP, SIGINT and SIGTERM: a signal that arrives while they are held waits, and
// Release hands it back instead of letting it end the process.
#include "platform/host/held_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace tolvex::platform {
namespace {

TEST(HeldSignals, ASignalThatArrivesWhileHeldIsHandedBack) {
  for (const int number : {SIGHUP, SIGINT, SIGTERM}) {
    HeldSignals signals;
    signals.Hold();
    ASSERT_EQ(raise(number), 0);
    EXPECT_EQ(signals.Release(), number);  // and this process is still here
  }
  HeldSignals quiet;
  quiet.Hold();
  EXPECT_EQ(quiet.Release(), 0);
  EXPECT_EQ(quiet.Release(), 0);  // released once only
}

TEST(HeldSignals, TheMaskIsAsItWasAfterwards) {
  sigset_t before, after;
  sigprocmask(SIG_BLOCK, nullptr, &before);
  {
    HeldSignals signals;
    signals.Hold();
    sigset_t during;
    sigprocmask(SIG_BLOCK, nullptr, &during);
    EXPECT_EQ(sigismember(&during, SIGTERM), 1);
  }  // released on the way out
  sigprocmask(SIG_BLOCK, nullptr, &after);
  for (const int number : {SIGHUP, SIGINT, SIGTERM})
    EXPECT_EQ(sigismember(&after, number), sigismember(&before, number));
}

}  // namespace
}  // namespace tolvex::platform
