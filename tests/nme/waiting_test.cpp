// nme's wait for a lock that another program holds, on a host whose lock stays taken as long as the test
// says and that tells whom it holds: tried at once, then waited for in one wait; after a second of it a word
// on standard error of whom nme waits for; at the end of the wait words that say only what is known. The wait is
// --wait's, else TOLVEX_LOCK_WAIT's, else ten seconds; a setting that cannot be read is trouble for a writer only.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nme/nme.h"
#include "nme_fixture.h"
#include "platform/host/forwarding_files.h"

namespace tolvex::testing {
namespace {

using Holder = platform::HostLockHolder;
using Kind = platform::HostLockHolder::Kind;

// The real host, with a lock that another program keeps, or lets go of after so many milliseconds of a
// wait, and a holder. Time passes only in the wait's own account: the wait's `meanwhile` is called as the
// host calls it, every tenth of a second while the wait lasts.
class KeptLock final : public platform::ForwardingFileSystem {
 public:
  KeptLock() : ForwardingFileSystem(real_) {}
  int Lock(int fd, const platform::LockWait& wait) override {
    waits.push_back(wait.milliseconds);
    if (freeAfter == 0) return Inner().Lock(fd, {0});
    for (int waited = 100; waited <= wait.milliseconds; waited += 100) {
      if (freeAfter > 0 && waited >= freeAfter) return Inner().Lock(fd, {0});
      if (wait.meanwhile && waited < wait.milliseconds) wait.meanwhile(waited);
    }
    return -EWOULDBLOCK;
  }
  Holder WhoHoldsLock(int /*fd*/) override { return holder; }

  int freeAfter = -1;  // -1: never
  Holder holder;
  std::vector<int> waits;  // what each try of the lock was to wait

 private:
  platform::PosixFileSystem real_;
};

class WaitingTest : public NmeTest {
 protected:
  NmeRun RunWith(const std::vector<std::string>& arguments, std::optional<std::string> setting = std::nullopt) {
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    StringOut out, err;
    nme::Io io{kept, signals, out, err, dir.Path().string(), -1, nullptr, std::move(setting)};
    NmeRun run;
    run.status = nme::Main(views, io);
    run.out = out.Text();
    run.err = err.Text();
    return run;
  }
  KeptLock kept;
  const std::string file = ChannelFile(4, {"", "GENERAL", "NEWS"});
};

// Whom nme waits for, as the host tells it: the holder's process and command line (made fit for a terminal
// and cut after a word when long), that it started nme, or that the host cannot tell.
TEST_F(WaitingTest, SaysWhomItWaitsForAfterASecondAndWhatIsKnownAtTheEnd) {
  const std::string longCommand = "board --poll-every 5 --channels /bbs/CHANNELS.NME --log /var/log/board.log";
  const struct {
    const char* what;
    Holder holder;
    std::string held;  // the words for the holder
    std::string atTheEnd;
  } cases[] = {
      {"a process",
       {Kind::Process, 4242, "flock CHANNELS.NME sleep 60", false},
       "held by process 4242 (flock CHANNELS.NME sleep 60)",
       ", held by process 4242 (flock CHANNELS.NME sleep 60)"},
      {"a process whose command line is not known",
       {Kind::Process, 4242, "", false},
       "held by process 4242",
       ", held by process 4242"},
      {"the process that started nme",
       {Kind::Process, 77, "flock -o CHANNELS.NME nme set CHANNELS.NME 2 ROCK", true},
       "held by process 77 (flock -o CHANNELS.NME nme set CHANNELS.NME 2 ROCK), which started nme",
       ", held by process 77 (flock -o CHANNELS.NME nme set CHANNELS.NME 2 ROCK), which started nme"},
      {"a long command line with a control in it",
       {Kind::Process, 9, "\x1b]0;x\x07 " + longCommand, false},
       "held by process 9 (\\e]0;x\\x07 board --poll-every 5 --channels /bbs/CHANNELS.NME ...)",
       ", held by process 9 (\\e]0;x\\x07 board --poll-every 5 --channels /bbs/CHANNELS.NME ...)"},
      {"a holder the host cannot tell", {Kind::Unknown}, "held by another program", ", held by another program"},
      {"no /proc, and a file of it handed on by the starter",
       {Kind::PerhapsStarter},
       "held by another program, or by the program that started nme through a file it handed on: without /proc "
       "that cannot be told",
       ", held by another program, or by the program that started nme through a file it handed on: without /proc "
       "that cannot be told"},
      {"gone by the end", {Kind::Nobody}, "held by another program", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CHANNELS.NME", file);
    kept.waits.clear();
    kept.holder = c.holder;
    const NmeRun run = RunWith({"set", "CHANNELS.NME", "2", "ROCK", "--wait=4"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "nme: CHANNELS.NME: waiting for its lock, " + c.held +
                           "; giving up after 4 seconds\n"
                           "nme: CHANNELS.NME: its lock was not free within 4 seconds" +
                           c.atTheEnd + "; nothing was written\n");
    EXPECT_EQ(Bytes("CHANNELS.NME"), file);
    // Tried at once, then waited for, once, the whole wait in the queue.
    EXPECT_EQ(kept.waits, (std::vector<int>{0, 4000}));
  }
}

// A wait of a second or less says nothing while it lasts; a longer one says once whom it waits for;
// --wait=0 does not wait at all; a lock let go of during the wait is taken, and the record written.
TEST_F(WaitingTest, WaitsAsLongAsItIsToldAndTakesALockLetGo) {
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::optional<std::string> setting;  // TOLVEX_LOCK_WAIT
    int freeAfter;
    std::vector<int> waits;
    int status;
    std::string err;
  } cases[] = {
      {"half a second",
       {"--wait=0.5"},
       std::nullopt,
       -1,
       {0, 500},
       2,
       "nme: CHANNELS.NME: its lock was not free within 0.5 seconds, held by process 5 (board); nothing was "
       "written\n"},
      {"a second",
       {"--wait=1"},
       std::nullopt,
       -1,
       {0, 1000},
       2,
       "nme: CHANNELS.NME: its lock was not free within 1 second, held by process 5 (board); nothing was "
       "written\n"},
      {"not at all",
       {"--wait=0"},
       std::nullopt,
       -1,
       {0},
       2,
       "nme: CHANNELS.NME: its lock was not free, held by process 5 (board); nothing was written\n"},
      {"the setting's",
       {},
       "0.3",
       -1,
       {0, 300},
       2,
       "nme: CHANNELS.NME: its lock was not free within 0.3 seconds, held by process 5 (board); nothing was "
       "written\n"},
      {"--wait over the setting",
       {"--wait=0.25"},
       "30",
       -1,
       {0, 250},
       2,
       "nme: CHANNELS.NME: its lock was not free within 0.25 seconds, held by process 5 (board); nothing was "
       "written\n"},
      {"let go within the second", {}, std::nullopt, 500, {0, 10000}, 0, ""},
      {"let go after the word",
       {"--wait=3"},
       std::nullopt,
       2500,
       {0, 3000},
       0,
       "nme: CHANNELS.NME: waiting for its lock, held by process 5 (board); giving up after 3 seconds\n"},
      {"free at once", {"--wait=0"}, std::nullopt, 0, {0}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CHANNELS.NME", file);
    kept.waits.clear();
    kept.freeAfter = c.freeAfter;
    kept.holder = {Kind::Process, 5, "board", false};
    std::vector<std::string> arguments = {"set", "CHANNELS.NME", "2", "ROCK"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const NmeRun run = RunWith(arguments, c.setting);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(kept.waits, c.waits);
    EXPECT_EQ(Bytes("CHANNELS.NME").substr(22, 4), c.status == 0 ? "ROCK" : "NEWS");
  }
}

// TOLVEX_LOCK_WAIT that is no number of seconds is trouble for a command that writes, before any file is
// looked at, unless --wait stands in for it; a command that only reads does not look at it.
TEST_F(WaitingTest, ASettingThatCannotBeReadIsTroubleForAWriter) {
  Put("CHANNELS.NME", file);
  const NmeRun refused = RunWith({"set", "CHANNELS.NME", "2", "ROCK"}, "10s");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "nme: TOLVEX_LOCK_WAIT is \"10s\", not a number of seconds from 0 to 86400, such as 10 or 0.5\n");
  EXPECT_TRUE(kept.waits.empty());
  EXPECT_EQ(Bytes("CHANNELS.NME"), file);

  kept.freeAfter = 0;
  const NmeRun overridden = RunWith({"set", "CHANNELS.NME", "2", "ROCK", "--wait=1"}, "10s");
  EXPECT_EQ(overridden.status, 0) << overridden.err;

  const NmeRun reader = RunWith({"get", "CHANNELS.NME", "2"}, "\x1b[2J");
  EXPECT_EQ(reader.status, 0) << reader.err;
  EXPECT_EQ(reader.out, "ROCK\n");
  const NmeRun escaped = RunWith({"clear", "CHANNELS.NME", "2"}, "\x1b[2J");
  EXPECT_EQ(escaped.err,
            "nme: TOLVEX_LOCK_WAIT is \"\\e[2J\", not a number of seconds from 0 to 86400, such as 10 or 0.5\n");
}

}  // namespace
}  // namespace tolvex::testing
