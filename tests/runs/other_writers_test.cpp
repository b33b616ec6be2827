// Other programs that write the channel files while TOLVEX runs. At the update TOLVEX locks each file it
// writes (the lock flock(1) takes), reads back the records it is about to write and compares them with what
// it loaded: a record that another program changed, and that does not already hold what the operator wants,
// stops the update before anything is written to either file. After the last write it checks again that
// each name still leads to the file written. Each ends on the ECode line and says after the run, in plain
// words, what happened. A file that was not written is not flushed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "platform/host/forwarding_files.h"
#include "support/faulty_file_system.h"
#include "support/lock_holder.h"
#include "support/pc_keys.h"
#include "support/run_fixture.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

using channels::RecordOf;
using platform::KeystrokeForCharacter;

constexpr const char* kUpdated = "Files have been updated.";

std::string One() { return ChannelFile(20, {"", "GENERAL", "SYSOPS", "NEWS", "ECHOS"}); }
std::string Two() { return ChannelFile(10, {"", "GENERAL", "TALK", "NEWS2"}); }

// The bytes with record `channel` replaced by these 11 bytes.
std::string With(std::string bytes, int channel, const std::string& record) {
  const auto at = static_cast<std::size_t>(channel) * 11;
  if (bytes.size() < at + 11) bytes.resize(at + 11, '\0');
  bytes.replace(at, 11, record);
  return bytes;
}

// One change in the editor: a new name for a channel in a column, or the name cleared (empty).
struct Edit {
  int column;
  int channel;
  std::string name;
};

class OtherWritersTest : public RunFixture {
 protected:
  // The keys of the edits, from channel 1 in column 1, then F10 and Y.
  static std::vector<platform::Keystroke> KeysOf(const std::vector<Edit>& edits) {
    std::vector<platform::Keystroke> keystrokes;
    int at = 1, column = 1;
    for (const Edit& e : edits) {
      if (e.column != column) keystrokes.push_back(keys::Tab);
      column = e.column;
      for (; at < e.channel; ++at) keystrokes.push_back(keys::Down);
      for (; at > e.channel; --at) keystrokes.push_back(keys::Up);
      if (e.name.empty()) {
        keystrokes.push_back(keys::Delete);
        continue;
      }
      keystrokes.push_back(keys::Insert);
      for (const char c : e.name) keystrokes.push_back(KeystrokeForCharacter(static_cast<std::uint8_t>(c)));
      keystrokes.push_back(keys::Enter);
    }
    keystrokes.insert(keystrokes.end(), {keys::F10, KeystrokeForCharacter('Y')});
    return keystrokes;
  }
  // A run over one.nme (or another file 2) on this host, with the keys of the edits.
  int RunFiles(platform::HostFileSystem& host, const std::vector<Edit>& edits, std::optional<std::string> two) {
    Make({.host = &host});
    PressAfterLoading(KeysOf(edits));
    return Run().Run(two ? one_ + " " + *two : one_);
  }
  bool Updated() { return FinalRow(14).find(kUpdated) != std::string::npos; }
  std::string ECodeLine() { return FinalRow(22); }

  std::string one_ = dir_.Write("one.nme", One());
  std::string two_ = dir_.Write("two.nme", Two());
};

TEST_F(OtherWritersTest, ARecordAnotherProgramChangedIsNeverOverwritten) {
  struct Case {
    const char* name;
    bool compare;
    std::vector<Edit> edits;
    std::string oneMeanwhile, twoMeanwhile;  // the files as the other program leaves them, in place
    std::string oneAfter, twoAfter;
    std::string note;  // empty: the update goes through
    int element = 0;
    std::string oneLoaded = One();
  };
  const std::string odd("AB\0JUNK\0\0\0\0", 11);       // a name with other bytes than zeros after it
  const std::string stray("\0STRAY\0\0\0\0\x7F", 11);  // unassigned, with other bytes than zeros after it
  std::string tenChanged = One(), tenCleared = One();
  std::vector<Edit> tenEdits;
  for (int channel = 5; channel < 15; ++channel) {
    tenChanged = With(tenChanged, channel, RecordOf("T" + std::to_string(channel)));
    tenEdits.push_back({1, channel, "M" + std::to_string(channel)});
  }
  const Case cases[] = {
      {"the same record, another name",
       false,
       {{1, 3, ""}},
       With(One(), 3, RecordOf("BYNME")),
       Two(),
       With(One(), 3, RecordOf("BYNME")),
       Two(),
       "ONE.NME was changed by another program while it was open: channel 3 now holds \"BYNME\" (code 288, "
       "sharing violation); nothing was written",
       3},
      {"the same record, the name the operator gives it",
       false,
       {{1, 3, "BYNME"}},
       With(One(), 3, RecordOf("BYNME")),
       Two(),
       With(One(), 3, RecordOf("BYNME")),
       Two(),
       ""},
      {"other records: both survive",
       false,
       {{1, 2, ""}, {1, 6, "MINE"}},
       With(With(One(), 4, RecordOf("THEIRS")), 30, RecordOf("ADDED")),
       Two(),
       With(With(With(With(One(), 4, RecordOf("THEIRS")), 30, RecordOf("ADDED")), 2, RecordOf("")), 6,
            RecordOf("MINE")),
       Two(),
       ""},
      {"a record with bytes after its name, as it was loaded",
       false,
       {{1, 5, "CD"}},
       With(With(One(), 5, odd), 1, RecordOf("OTHER")),
       Two(),
       With(With(One(), 5, RecordOf("CD")), 1, RecordOf("OTHER")),
       Two(),
       "",
       0,
       With(One(), 5, odd)},
      {"an unassigned record with bytes after its zero, as it was loaded",
       false,
       {{1, 7, "EF"}},
       With(With(One(), 7, stray), 1, RecordOf("OTHER")),
       Two(),
       With(With(One(), 7, RecordOf("EF")), 1, RecordOf("OTHER")),
       Two(),
       "",
       0,
       With(One(), 7, stray)},
      {"cleared by the other program",
       false,
       {{1, 4, "MINE"}},
       With(One(), 4, RecordOf("")),
       Two(),
       With(One(), 4, RecordOf("")),
       Two(),
       "ONE.NME was changed by another program while it was open: channel 4 is now unassigned (code 288, sharing "
       "violation); nothing was written",
       4},
      {"ten records, eight of them named", false, tenEdits, tenChanged, Two(), tenChanged, Two(),
       "ONE.NME was changed by another program while it was open: channel 5 now holds \"T5\", channel 6 now holds "
       "\"T6\", channel 7 now holds \"T7\", channel 8 now holds \"T8\", channel 9 now holds \"T9\", channel 10 now "
       "holds \"T10\", channel 11 now holds \"T11\", channel 12 now holds \"T12\", and 2 more (code 288, sharing "
       "violation); nothing was written",
       5},
      {"file 2's record: file 1 is not written either",
       true,
       {{1, 1, ""}, {2, 2, "MINE"}},
       One(),
       With(Two(), 2, RecordOf("BYNME")),
       One(),
       With(Two(), 2, RecordOf("BYNME")),
       "TWO.NME was changed by another program while it was open: channel 2 now holds \"BYNME\" (code 288, "
       "sharing violation); nothing was written to either file",
       2},
      {"both files, one of them cut short",
       true,
       {{1, 3, ""}, {2, 3, "MINE"}},
       With(One(), 3, RecordOf("\xC9\xCDX")),
       ChannelFile(3, {"", "GENERAL", "TALK"}),
       With(One(), 3, RecordOf("\xC9\xCDX")),
       ChannelFile(3, {"", "GENERAL", "TALK"}),
       "ONE.NME and TWO.NME were changed by another program while they were open: ONE.NME's channel 3 now holds "
       "\"\u2554\u2550X\"; TWO.NME's channel 3 is no longer in the file (code 288, sharing violation); nothing was "
       "written to either file",
       3},
      {"emptied by the other program, and the operator clears a channel: it stays empty",
       false,
       {{1, 3, ""}},
       "",
       Two(),
       "",
       Two(),
       ""},
      {"a record the other program cut off, which the operator clears: it stays off",
       true,
       {{2, 3, ""}},
       One(),
       ChannelFile(3, {"", "GENERAL", "TALK"}),
       One(),
       ChannelFile(3, {"", "GENERAL", "TALK"}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("one.nme", c.oneLoaded);
    dir_.Write("two.nme", Two());
    FaultyFileSystem host;
    // Just before the update takes its first lock, another program writes the files in place.
    host.beforeCall = [&, done = false](HostCall call) mutable {
      if (call != HostCall::Lock || done) return;
      done = true;
      dir_.Write("one.nme", c.oneMeanwhile);
      dir_.Write("two.nme", c.twoMeanwhile);
    };
    EXPECT_EQ(RunFiles(host, c.edits, c.compare ? std::optional(two_) : std::nullopt), 0);
    EXPECT_EQ(dir_.Read("one.nme"), c.oneAfter);
    EXPECT_EQ(dir_.Read("two.nme"), c.twoAfter);
    if (c.note.empty()) {
      EXPECT_TRUE(Updated()) << Run().Text();
      EXPECT_EQ(Run().Program().Notes(), std::vector<std::string>{});
    } else {
      EXPECT_FALSE(Updated());
      EXPECT_NE(ECodeLine().find("ECode error: 288, Element: " + std::to_string(c.element)), std::string::npos)
          << ECodeLine();
      EXPECT_EQ(host.Calls(HostCall::Write), 0);
      EXPECT_EQ(Run().Program().Notes(), std::vector<std::string>{c.note});
    }
  }
}

// A host that counts the locks the update takes.
class CountingLocks final : public platform::ForwardingFileSystem {
 public:
  CountingLocks() : ForwardingFileSystem(real_) {}
  int Lock(int fd, const platform::LockWait& wait) override {
    ++locks;
    return Inner().Lock(fd, wait);
  }
  int locks = 0;

 private:
  platform::PosixFileSystem real_;
};

// The real host, with the screen as it stands when the update starts to wait for a lock.
class ScreenAtLockWait final : public platform::ForwardingFileSystem {
 public:
  explicit ScreenAtLockWait(std::function<std::string()> screen)
      : ForwardingFileSystem(real_), screen_(std::move(screen)) {}
  int Lock(int fd, const platform::LockWait& wait) override {
    if (wait.milliseconds > 0) screens.push_back(screen_());
    return Inner().Lock(fd, wait);
  }
  std::vector<std::string> screens;  // one for each wait

 private:
  platform::PosixFileSystem real_;
  std::function<std::string()> screen_;
};

// The lock is the host's flock, held here by another process. While the update waits for it, row 14 says
// so; the message goes when the wait is over. A lock that is not free within the wait is never taken, and
// the note says only that: not free within the wait (several programs may have held it in turn).
TEST_F(OtherWritersTest, AFileAnotherProgramKeepsLockedIsNotWritten) {
  struct Case {
    const char* name;
    bool compare;
    int wait;  // milliseconds, as TOLVEX_LOCK_WAIT sets it
    std::string element;
    std::string note;
    std::string waiting;  // row 14 while the update waits
  };
  const Case cases[] = {
      {"file 1 kept locked", false, 200, "2",
       "ONE.NME's lock was not free within 0.2 seconds (code 289, lock violation); no file was changed",
       "║              Waiting up to 0.2 seconds for the lock of ONE.NME              ║ "},
      {"file 2 kept locked", true, 150, "3",
       "TWO.NME's lock was not free within 0.15 seconds (code 289, lock violation); no file was changed",
       "║             Waiting up to 0.15 seconds for the lock of TWO.NME              ║ "},
      {"not waited for", false, 0, "2",
       "ONE.NME's lock was not free, and TOLVEX_LOCK_WAIT=0 says not to wait for it (code 289, lock violation); no "
       "file was changed",
       ""},
  };
  const std::string blank = "║" + std::string(77, ' ') + "║ ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LockHolder holder(c.compare ? two_ : one_);
    ASSERT_TRUE(holder.Holds());
    ScreenAtLockWait host([this] { return RowsPicture(Run().Screen(), 12, 15); });
    Make({.host = &host, .lockWaitMilliseconds = c.wait});
    const std::vector<Edit> edits =
        c.compare ? std::vector<Edit>{{1, 2, ""}, {2, 3, ""}} : std::vector<Edit>{{1, 2, ""}};
    PressAfterLoading(KeysOf(edits));
    EXPECT_EQ(Run().Run(c.compare ? one_ + " " + two_ : one_), 0);
    EXPECT_NE(ECodeLine().find("ECode error: 289, Element: " + c.element), std::string::npos) << ECodeLine();
    EXPECT_FALSE(Updated());
    EXPECT_EQ(dir_.Read("one.nme"), One());
    EXPECT_EQ(dir_.Read("two.nme"), Two());
    EXPECT_EQ(Run().Program().Notes(), std::vector<std::string>{c.note});
    if (c.waiting.empty()) {
      EXPECT_EQ(host.screens.size(), 0u) << "no wait, and no word of one";
    } else {
      ASSERT_EQ(host.screens.size(), 1u);
      EXPECT_EQ(host.screens[0],
                Picture({"║              Changes were made ... OK to update files? [Y/n]: Y             ║ ", blank,
                         c.waiting, blank}));
    }
    EXPECT_EQ(Run().Text().find("Waiting up to"), std::string::npos) << "the notice outlived the wait";
  }
}

// A lock that another program lets go of while the update waits for it is taken, and the notice goes.
TEST_F(OtherWritersTest, ALockLetGoDuringTheWaitIsTaken) {
  LockHolder holder(one_, LockHolder::LetGo::WhenWaitedFor);
  ASSERT_TRUE(holder.Holds());
  ScreenAtLockWait host([this] { return Run().Row(14); });
  EXPECT_EQ(RunFiles(host, {{1, 2, ""}}, std::nullopt), 0);
  EXPECT_TRUE(Updated()) << ECodeLine();
  ASSERT_EQ(host.screens.size(), 1u);
  EXPECT_NE(host.screens[0].find("Waiting up to 10 seconds for the lock of ONE.NME"), std::string::npos)
      << host.screens[0];
  EXPECT_EQ(dir_.Read("one.nme"), With(One(), 2, RecordOf("")));
  EXPECT_EQ(Run().Program().Notes(), std::vector<std::string>{});
}

// One file named twice, or by a link, is locked once, and written as one file.
TEST_F(OtherWritersTest, OneFileNamedTwiceIsLockedOnce) {
  fs::create_hard_link(one_, dir_.Path() / "link.nme");
  for (const std::string& second : {one_, (dir_.Path() / "link.nme").string()}) {
    SCOPED_TRACE(second);
    dir_.Write("one.nme", One());
    CountingLocks host;
    EXPECT_EQ(RunFiles(host, {{1, 2, ""}, {2, 3, ""}}, second), 0);
    EXPECT_TRUE(Updated()) << ECodeLine();
    EXPECT_EQ(host.locks, 1);
    EXPECT_EQ(dir_.Read("one.nme"), With(With(One(), 2, RecordOf("")), 3, RecordOf("")));
  }
}

// Two files are locked in the order of the files themselves, however the command line names them, so that
// two runs that name them the other way round never each hold one lock and wait for the other.
TEST_F(OtherWritersTest, TwoFilesAreLockedInOneOrderHoweverTheyAreNamed) {
  class LockOrderHost final : public platform::ForwardingFileSystem {
   public:
    LockOrderHost() : ForwardingFileSystem(real_) {}
    int Lock(int fd, const platform::LockWait& wait) override {
      struct stat st {};
      if (fstat(fd, &st) == 0) inodes.push_back(st.st_ino);
      return Inner().Lock(fd, wait);
    }
    std::vector<ino_t> inodes;  // of the files locked, in order

   private:
    platform::PosixFileSystem real_;
  };
  std::vector<std::vector<ino_t>> orders;
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "two.nme one.nme" : "one.nme two.nme");
    dir_.Write("one.nme", One());
    dir_.Write("two.nme", Two());
    LockOrderHost host;
    Make({.host = &host});
    PressAfterLoading(KeysOf({{1, 2, ""}, {2, 3, ""}}));
    EXPECT_EQ(Run().Run(reversed ? two_ + " " + one_ : one_ + " " + two_), 0);
    EXPECT_TRUE(Updated()) << ECodeLine();
    ASSERT_EQ(host.inodes.size(), 2u);
    EXPECT_LT(host.inodes[0], host.inodes[1]);
    orders.push_back(host.inodes);
  }
  EXPECT_EQ(orders[0], orders[1]);
}

// A name that another program renames a new file over (or deletes) while the records are being written: the
// check after the last write sees it, and the run does not say that the files were updated.
TEST_F(OtherWritersTest, AFileReplacedWhileItIsWrittenIsNotReportedAsUpdated) {
  struct Case {
    const char* name;
    bool compare;
    int replacedBeforeWrite;  // the name is replaced just before this write
    std::string replaced;     // "one.nme" or "two.nme"
    std::string element;
    std::string note;
  };
  const Case cases[] = {
      {"single-file mode", false, 2, "one.nme", "3",
       "ONE.NME was replaced or deleted by another program while the changes were written: they went to the file it "
       "named before, not to the one it names now (code 258, file not found)"},
      {"file 2 in comparison mode", true, 4, "two.nme", "3",
       "TWO.NME was replaced or deleted by another program while the changes were written: they went to the file it "
       "named before, not to the one it names now (code 258, file not found); the changes to ONE.NME were written"},
  };
  const std::string replacement = ChannelFile(3, {"", "NEWFILE"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("one.nme", One());
    dir_.Write("two.nme", Two());
    const fs::path kept = dir_.Path() / "opened.keep";  // a second name for the file that is written
    fs::remove(kept);
    fs::create_hard_link(dir_.Path() / c.replaced, kept);
    FaultyFileSystem host;
    host.beforeCall = [&](HostCall call) {
      if (call != HostCall::Write || host.Calls(HostCall::Write) + 1 != c.replacedBeforeWrite) return;
      dir_.Write("new.tmp", replacement);
      fs::rename(dir_.Path() / "new.tmp", dir_.Path() / c.replaced);
    };
    // Channels 1 to 3 cleared in file 1; channels 2 and 3 in file 2.
    std::vector<Edit> edits = {{1, 1, ""}, {1, 2, ""}, {1, 3, ""}};
    if (c.compare) edits.insert(edits.end(), {{2, 3, ""}, {2, 2, ""}});
    EXPECT_EQ(RunFiles(host, edits, c.compare ? std::optional(two_) : std::nullopt), 0);
    EXPECT_TRUE(ECodeLine().find("ECode error: 258, Element: " + c.element) != std::string::npos)
        << "the check after the last write should end the run on code 258, element " << c.element
        << "; the ECode row shows:\n"
        << ECodeLine();
    EXPECT_FALSE(Updated()) << "the run says the files were updated, though a name no longer leads to the file written";
    EXPECT_EQ(dir_.Read(c.replaced), replacement);
    const std::string original = c.replaced == "one.nme" ? One() : Two();
    const std::string cleared = c.replaced == "one.nme"
                                    ? With(With(With(original, 1, RecordOf("")), 2, RecordOf("")), 3, RecordOf(""))
                                    : With(With(original, 2, RecordOf("")), 3, RecordOf(""));
    EXPECT_EQ(dir_.Read("opened.keep"), cleared) << "every record went to the file that lost its name";
    EXPECT_EQ(Run().Program().Notes(), std::vector<std::string>{c.note});
  }
}

// The check that a name still leads to the open file compares the device as well as the inode: the same inode
// number on another device (a file system mounted over the directory) is another file.
TEST_F(OtherWritersTest, ANameThatLeadsToAnotherDeviceIsAnotherFile) {
  FaultyFileSystem host;
  bool mounted = false;
  host.beforeCall = [&](HostCall call) { mounted = mounted || call == HostCall::Lock; };
  host.afterPathStat = [&](const std::string& path, platform::HostStat& st) {
    if (mounted && fs::path(path).filename() == "one.nme") st.device += 1;
  };
  EXPECT_EQ(RunFiles(host, {{1, 2, ""}}, std::nullopt), 0);
  EXPECT_NE(ECodeLine().find("ECode error: 258, Element: 2"), std::string::npos) << ECodeLine();
  EXPECT_EQ(host.Calls(HostCall::Write), 0);
  EXPECT_EQ(dir_.Read("one.nme"), One());
}

// Only a file that was written is flushed, and the update reads back once for each stretch of nearby records:
// the comparison with what was loaded and the repair of a failed write both use that one read.
TEST_F(OtherWritersTest, TheUpdateFlushesOnlyWhatItWroteAndReadsOncePerStretch) {
  struct Case {
    const char* name;
    std::vector<platform::Keystroke> keys;  // after loading
    int syncs;
    int readsAfterLocking;
    std::string one = One();
  };
  const Case cases[] = {
      {"ESC", {keys::Delete, keys::Escape}, 0, 0},
      {"no changes", {keys::F10}, 0, 0},
      {"the answer N", {keys::Delete, keys::F10, KeystrokeForCharacter('N')}, 0, 0},
      // Channels 1, 2, 3 and 10 of file 1: one stretch.
      {"file 1 only", KeysOf({{1, 1, ""}, {1, 2, ""}, {1, 3, ""}, {1, 10, ""}}), 1, 1},
      // Channels 1 and 1,600 (the last) of file 1, 17.6 KB apart, and 2 of file 2: three.
      {"far apart",
       {keys::Delete, keys::End, keys::Insert, KeystrokeForCharacter('F'), keys::Enter, keys::Tab, keys::Home,
        keys::Down, keys::Delete, keys::F10, KeystrokeForCharacter('Y')},
       2,
       3,
       ChannelFile(1601, {"", "GENERAL"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("one.nme", c.one);
    FaultyFileSystem host;
    Make({.host = &host});
    PressAfterLoading(c.keys);
    EXPECT_EQ(Run().Run(one_ + " " + two_), 0);
    EXPECT_EQ(host.Calls(HostCall::Sync), c.syncs);
    int reads = 0;
    bool locked = false;
    for (const FaultyFileSystem::Event& event : host.Events()) {
      locked = locked || event.kind == HostCall::Lock;
      if (locked && event.kind == HostCall::Read) ++reads;
    }
    EXPECT_EQ(reads, c.readsAfterLocking);
  }
}

}  // namespace
}  // namespace tolvex::testing
