// What the update guarantees beyond the records it writes: a termination request that arrives while the
// records are written does not cut the update short (the update never looks at the host, so the run
// ends as the main sequence says and the request is never seen), while one that arrives earlier ends the
// run before anything is written; and every channel file that was written reaches the disk (fsync)
// before it is closed, also when the run ends on a failure half-way through the update.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/pc_keys.h"
#include "support/run_fixture.h"

namespace tolvex::testing {
namespace {

using platform::KeystrokeForCharacter;

constexpr const char* kUpdated = "Files have been updated.";

std::string FileOne() { return ChannelFile(20, {"", "GENERAL", "SYSOPS", "NEWS", "ECHOS"}); }
std::string FileTwo() { return ChannelFile(10, {"", "GENERAL", "TALK", "NEWS2"}); }

class UpdateGuaranteesTest : public RunFixture {
 protected:
  // Channels 1 to 4 cleared in file 1 and channels 2 and 3 in file 2, then F10 and Y: six records.
  void ScriptEdits() {
    std::vector<platform::Keystroke> edits;
    for (int channel = 1; channel <= 4; ++channel) edits.insert(edits.end(), {keys::Delete, keys::Down});
    edits.insert(edits.end(), {keys::Tab, keys::Up, keys::Up, keys::Delete, keys::Up, keys::Delete});
    edits.insert(edits.end(), {keys::F10, KeystrokeForCharacter('Y')});
    PressAfterLoading(edits);
  }
  void Start(FaultyFileSystem& host) {
    one_ = dir_.Write("one.nme", FileOne());
    two_ = dir_.Write("two.nme", FileTwo());
    Make({.host = &host});
    ScriptEdits();
  }
  int RunBoth() { return Run().Run(one_ + " " + two_); }
  static std::string Cleared(std::string bytes, std::initializer_list<int> channels) {
    for (const int channel : channels) bytes.replace(static_cast<std::size_t>(channel) * 11, 11, std::string(11, '\0'));
    return bytes;
  }

  std::string one_, two_;
};

TEST_F(UpdateGuaranteesTest, ATerminationWhileTheRecordsAreWrittenDoesNotCutTheUpdateShort) {
  FaultyFileSystem host;
  Start(host);
  bool sent = false;
  host.beforeCall = [&](HostCall kind) {
    if (kind != HostCall::Write || sent) return;
    Keys().TerminationArrives(SIGTERM);  // as the first record goes out
    sent = true;
  };
  EXPECT_EQ(RunBoth(), 0);
  EXPECT_TRUE(sent);
  EXPECT_NE(FinalRow(14).find(kUpdated), std::string::npos);
  EXPECT_EQ(dir_.Read("one.nme"), Cleared(FileOne(), {1, 2, 3, 4}));
  EXPECT_EQ(dir_.Read("two.nme"), Cleared(FileTwo(), {2, 3}));
  EXPECT_TRUE(Keys().TerminationPending()) << "the program looked at the host after the update began";
}

// The same request earlier: the program sees it at its next look at the host and drops the run.
TEST_F(UpdateGuaranteesTest, ATerminationBeforeTheUpdateEndsTheRunWithNothingWritten) {
  struct Case {
    const char* name;
    HostCall during;              // the request arrives before the first call of this kind
    std::optional<int> keysLeft;  // or at the wait with this many keys left
  };
  for (const Case& c : {Case{"while loading", HostCall::Read, std::nullopt}, Case{"while editing", HostCall::Write, 5},
                        Case{"at the question", HostCall::Write, 1}}) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem host;
    Start(host);
    host.beforeCall = [&](HostCall kind) {
      if (!c.keysLeft && kind == c.during && !Keys().TerminationPending()) Keys().TerminationArrives(SIGTERM);
    };
    Keys().beforeWait = [&](std::optional<double> until) {
      if (c.keysLeft && !until && static_cast<int>(Keys().KeysLeft()) == *c.keysLeft)
        Keys().TerminationArrives(SIGTERM);
    };
    EXPECT_EQ(RunBoth(), 128 + SIGTERM);
    EXPECT_FALSE(Keys().TerminationPending());
    EXPECT_EQ(host.Calls(HostCall::Write), 0);
    EXPECT_EQ(dir_.Read("one.nme"), FileOne());
    EXPECT_EQ(dir_.Read("two.nme"), FileTwo());
  }
}

// For every descriptor the run wrote to: a flush after its last write and before its close.
void ExpectEveryWrittenFileFlushedBeforeItIsClosed(const std::vector<FaultyFileSystem::Event>& events) {
  struct Seen {
    bool written = false, flushed = false, closed = false;
  };
  std::map<int, Seen> open;
  int written = 0;
  for (const FaultyFileSystem::Event& event : events) {
    if (event.fd < 0) continue;
    Seen& seen = open[event.fd];
    switch (event.kind) {
      case HostCall::Open: seen = Seen{}; break;
      case HostCall::Write:
        seen.written = true;
        seen.flushed = false;
        break;
      case HostCall::Sync: seen.flushed = true; break;
      case HostCall::Close:
        if (seen.written) {
          EXPECT_TRUE(seen.flushed) << "descriptor " << event.fd << " closed without a flush after its last write";
          ++written;
        }
        seen.closed = true;
        break;
      default: break;
    }
  }
  EXPECT_EQ(written, 2) << "both files were written and closed";
  for (const auto& [fd, seen] : open) EXPECT_TRUE(seen.closed) << "descriptor " << fd << " never closed";
}

TEST_F(UpdateGuaranteesTest, EveryWrittenFileReachesTheDiskBeforeItIsClosed) {
  FaultyFileSystem host;
  Start(host);
  EXPECT_EQ(RunBoth(), 0);
  EXPECT_NE(FinalRow(14).find(kUpdated), std::string::npos);
  ExpectEveryWrittenFileFlushedBeforeItIsClosed(host.Events());
}

TEST_F(UpdateGuaranteesTest, AFailureHalfWayThroughTheUpdateStillFlushesWhatWasWritten) {
  FaultyFileSystem host;
  host.Fail(HostCall::Write, 3, EIO);  // channels 1 and 2 of file 1 are written, channel 2 of file 2 is not
  Start(host);
  EXPECT_EQ(RunBoth(), 0);
  EXPECT_NE(Run().Row(21).find("ECode error: 10, Element: 2"), std::string::npos) << Run().Row(21);
  EXPECT_EQ(dir_.Read("one.nme"), Cleared(FileOne(), {1, 2}));
  EXPECT_EQ(dir_.Read("two.nme"), FileTwo());
  ExpectEveryWrittenFileFlushedBeforeItIsClosed(host.Events());
}

}  // namespace
}  // namespace tolvex::testing
