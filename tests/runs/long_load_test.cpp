// Long loads: the loading message is shown before each file is loaded, not only at the pause after it,
// and a termination that arrives while a file is read ends the run at once with nothing written.
#include <gtest/gtest.h>

#include <functional>

#include "platform/pc/host_termination.h"
#include "platform/terminal/watched_files.h"
#include "support/pc_keys.h"
#include "support/run_fixture.h"
#include "support/screen_text.h"

namespace tolvex::testing {
namespace {

// The host with the run's signals looked at while a file is read: made before the run and gone after it.
struct WatchedHost {
  platform::PosixFileSystem posix;
  std::function<void()> onRead;
  platform::WatchedFiles watched{posix, [this] {
                                   if (onRead) onRead();
                                 }};
};

class LongLoadTest : protected WatchedHost, public RunFixture {
 protected:
  void MakeWatched() {
    VirtualRun::Options options;
    options.host = &watched;
    Make(options);
  }
};

TEST_F(LongLoadTest, EachFilesMessageIsShownBrightBeforeItIsLoaded) {
  const auto one = dir_.Write("a.nme", ChannelFile(20, {"", "GENERAL"}));
  const auto two = dir_.Write("b.nme", ChannelFile(20, {"", "SYSOPS"}));
  Keys().KeepScreens(true);
  Keys().Press(keys::Escape, 1.5);
  RunOn(one + " " + two);
  const auto& screens = Keys().Screens();
  ASSERT_GE(screens.size(), 2u);
  // Before file 1: its message in the bright colours (14 on 1), nothing on row 10 yet.
  EXPECT_NE(RowText(screens[0], 8).find("Reading file 1"), std::string::npos);
  EXPECT_EQ(screens[0].Attribute(8, 40 - 7), 0x1E);
  EXPECT_EQ(RowText(screens[0], 10).find("Reading"), std::string::npos);
  // Before file 2: file 1's message back in the normal colours, file 2's bright.
  EXPECT_EQ(screens[1].Attribute(8, 40 - 7), 0x1B);
  EXPECT_NE(RowText(screens[1], 10).find("Reading file 2"), std::string::npos);
  EXPECT_EQ(screens[1].Attribute(10, 40 - 7), 0x1E);
}

TEST_F(LongLoadTest, ATerminationWhileAFileIsReadEndsTheRunAtOnce) {
  // Several host reads of a buffer each; the signal comes with the second.
  const std::string file = ChannelFile(18000, {"", "GENERAL"});
  const auto path = dir_.Write("big.nme", file);
  int reads = 0;
  onRead = [&reads] {
    if (++reads == 2) throw platform::HostTermination{15};
  };
  MakeWatched();
  EXPECT_EQ(Run().Run(path), 143);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(Keys().KeysLeft(), 0u);
  EXPECT_EQ(dir_.Read("big.nme"), file);
}

TEST_F(LongLoadTest, TheUpdateIsNeverLookedIntoForSignals) {
  // A termination pending from the first wait on: only the reads of a load would see it, and the update
  // that writes every change (reading back what each write replaces) never does.
  const auto path = dir_.Write("a.nme", ChannelFile(20, {"", "GENERAL", "SYSOPS"}));
  bool pending = false;
  onRead = [&pending] {
    if (pending) throw platform::HostTermination{15};
  };
  MakeWatched();
  Keys().beforeWait = [&pending](std::optional<double>) { pending = true; };
  Keys().Press(keys::Delete, 1.5);
  Keys().Press(keys::F10);
  Keys().Press(platform::KeystrokeForCharacter('y'));
  RunOn(path);
  EXPECT_EQ(dir_.Read("a.nme"), ChannelFile(20, {"", "", "SYSOPS"}));
}

}  // namespace
}  // namespace tolvex::testing
