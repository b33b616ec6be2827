// nme among other writers and on a host that fails: the file's lock held from the read to the last write, the
// records read back and compared before any is written, what a failed write touched put back and said truly,
// a backup that keeps the file's owner, mode and holes and that a signal stops, and dry runs that fail where
// the real run would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "nme/channel_file.h"
#include "nme/failure.h"
#include "nme/record_writer.h"
#include "nme_fixture.h"
#include "support/string_out.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

std::string Sample() { return ChannelFile(20, {"", "GENERAL", "SYSOPS", "NEWS", "ECHOS"}); }

// A disk that fills up in the middle of the first record written: it takes 4 of its bytes, and from then on
// takes a write only over those 4 bytes (their block is on the disk already), or, without `takesBack`, none.
class FillingDisk final : public platform::ForwardingFileSystem {
 public:
  FillingDisk(platform::HostFileSystem& inner, bool takesBack) : ForwardingFileSystem(inner), takesBack_(takesBack) {}
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
    if (!full_) {
      full_ = true;
      taken_ = offset;
      return ForwardingFileSystem::WriteAt(fd, buffer, std::min<std::size_t>(count, 4), offset);
    }
    if (offset < taken_ || offset + static_cast<off_t>(count) > taken_ + 4) return -ENOSPC;
    if (!takesBack_) return -EIO;
    return ForwardingFileSystem::WriteAt(fd, buffer, count, offset);
  }
  int Reserve(int, off_t, std::size_t) override { return -EOPNOTSUPP; }

 private:
  bool takesBack_;
  bool full_ = false;
  off_t taken_ = 0;
};

// A write that a full disk cuts short, on a file system that reserves no room: what the write reached is put
// back, and only that, so the file ends as it was; where even that cannot go back, the message says how much
// of the record is new.
TEST_F(NmeTest, AWriteCutShortPutsBackWhatItWroteAndSaysWhatIsTrue) {
  struct Case {
    const char* name;
    int channel;
    bool takesBack;
    std::string said;
    std::string after;
  };
  const Case cases[] = {
      {"over a record", 3, true, "the disk is full; it was put back as it was", Sample()},
      {"beyond the end", 30, true, "the disk is full; it was put back as it was", Sample()},
      {"over a record, the disk taking nothing back", 3, false,
       "the disk is full; its first 4 bytes were written and could not be put back: the disk reported a fault",
       WithRecord(Sample(), 3, std::string("JAZZ") + std::string(7, '\0'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("CHANNELS.NME", Sample());
    FillingDisk disk(watched, c.takesBack);
    const std::string arguments[] = {"set", "CHANNELS.NME", std::to_string(c.channel), "JAZZ"};
    const std::vector<std::string_view> views(std::begin(arguments), std::end(arguments));
    StringOut out, err;
    nme::Io io{disk, signals, out, err, dir.Path().string()};
    EXPECT_EQ(nme::Main(views, io), 2);
    EXPECT_EQ(err.Text(),
              "nme: CHANNELS.NME: channel " + std::to_string(c.channel) + " cannot be written: " + c.said + "\n");
    EXPECT_EQ(Bytes("CHANNELS.NME"), c.after);
  }
}

// The lock: one that is not free (and not waited for, with --wait=0) makes nme give up with status 2 and
// write nothing, a dry run too; a file system without locks leaves nme to write unlocked; one file named
// twice does not shut itself out.
TEST_F(NmeTest, AFileAnotherProgramKeepsLockedIsNotWritten) {
  const struct {
    std::vector<std::string> arguments;
    int error;
    int status;
    std::string err;
  } cases[] = {
      {{"set", "CHANNELS.NME", "12", "JAZZ", "--wait=0"},
       EWOULDBLOCK,
       2,
       "nme: CHANNELS.NME: its lock was not free; nothing was written\n"},
      {{"clear", "--dry-run", "CHANNELS.NME", "3", "--wait=0"},
       EWOULDBLOCK,
       2,
       "nme: CHANNELS.NME: its lock was not free; nothing was written\n"},
      {{"set", "CHANNELS.NME", "12", "JAZZ"},
       EIO,
       2,
       "nme: CHANNELS.NME: cannot be locked: the disk reported a fault; nothing was written\n"},
      {{"set", "CHANNELS.NME", "12", "JAZZ"}, ENOLCK, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + std::to_string(c.error));
    Put("CHANNELS.NME", Sample());
    const int writes = host.Calls(HostCall::Write);
    host.Fail(HostCall::Lock, host.Calls(HostCall::Lock) + 1, c.error);
    const NmeRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(Bytes("CHANNELS.NME"), Sample());
      EXPECT_EQ(host.Calls(HostCall::Write), writes);
    }
  }
  // The source is only read, and so not locked: a copy within one file locks it once, with the real flock.
  Put("CHANNELS.NME", Sample());
  const NmeRun copy = Run({"copy", "CHANNELS.NME", "channels.nme", "3"});
  EXPECT_EQ(copy.status, 0) << copy.err;
}

// A record that another program changed after nme read it, and that does not hold already what nme is to
// write, stops the write before anything is written; the other program's other records stay as they are.
// With the lock held since the read only a program that ignores the lock can do that; a decision that spans
// an editor session takes the lock only to write, and then this check is what keeps the other's change.
TEST_F(NmeTest, ARecordChangedSinceTheReadIsNeverOverwritten) {
  struct Case {
    const char* name;
    std::vector<nme::RecordChange> changes;
    std::string meanwhile;  // the file as the other program leaves it, in place
    std::string after;
    std::string err;  // empty: written
  };
  const auto record = [](const char* name) { return Record(name); };
  const Case cases[] = {
      {"another name",
       {{3, record("MINE")}},
       WithRecord(Sample(), 3, record("THEIRS")),
       WithRecord(Sample(), 3, record("THEIRS")),
       "CHANNELS.NME: another program changed it after nme read it: channel 3 now holds \"THEIRS\"; nothing was "
       "written"},
      {"the name nme is to write",
       {{3, record("MINE")}},
       WithRecord(Sample(), 3, record("MINE")),
       WithRecord(Sample(), 3, record("MINE")),
       ""},
      {"other records",
       {{2, record("")}, {3, record("MINE")}},
       WithRecord(Sample(), 4, record("THEIRS")),
       WithRecord(WithRecord(WithRecord(Sample(), 4, record("THEIRS")), 2, record("")), 3, record("MINE")),
       ""},
      {"cleared, and cut off",
       {{1, record("MINE")}, {4, record("MINE")}, {5, record("")}},
       ChannelFile(4, {"", "", "SYSOPS"}),
       ChannelFile(4, {"", "", "SYSOPS"}),
       "CHANNELS.NME: another program changed it after nme read it: channel 1 is now unassigned, channel 4 is no "
       "longer in the file; nothing was written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("CHANNELS.NME", Sample());
    StringOut out, err;
    nme::Io io{watched, signals, out, err, dir.Path().string()};
    // A program that ignores the lock changes the file after nme read it.
    nme::ChannelFile file(io, "CHANNELS.NME", nme::FileUse::Write);
    Put("CHANNELS.NME", c.meanwhile);
    try {
      nme::WriteRecords(io, file, c.changes);
      EXPECT_EQ(c.err, "");
    } catch (const nme::Failure& failure) {
      EXPECT_EQ(failure.message, c.err);
    }
    EXPECT_EQ(Bytes("CHANNELS.NME"), c.after);
  }
  // The same for set, whose lock a program that ignores it does not see: the change comes between nme's read
  // and its read back.
  Put("CHANNELS.NME", Sample());
  host.beforeCall = [&, reads = 0](HostCall call) mutable {
    if (call == HostCall::Read && ++reads == 2) Put("CHANNELS.NME", WithRecord(Sample(), 3, Record("THEIRS")));
  };
  const NmeRun run = Run({"set", "CHANNELS.NME", "3", "MINE"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "nme: CHANNELS.NME: another program changed it after nme read it: channel 3 now holds \"THEIRS\"; "
            "nothing was written\n");
  EXPECT_EQ(Bytes("CHANNELS.NME"), WithRecord(Sample(), 3, Record("THEIRS")));
}

// The check that the name still designates the file read compares the device as well as the inode.
TEST_F(NmeTest, ANameThatLeadsToAnotherDeviceIsAnotherFile) {
  Put("CHANNELS.NME", Sample());
  bool mounted = false;
  watched.afterOpen = [&] { mounted = true; };
  host.afterPathStat = [&](const std::string& path, platform::HostStat& st) {
    if (mounted && fs::path(path).filename() == "CHANNELS.NME") st.device += 1;
  };
  const NmeRun run = Run({"set", "CHANNELS.NME", "3", "MINE"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "nme: CHANNELS.NME: is no longer the file that was read (it was moved, removed or replaced meanwhile); "
            "nothing was written\n");
  EXPECT_EQ(host.Calls(HostCall::Write), 0);
}

// The backup has the file's permission bits exactly (whatever the umask), its owner and group (as root; anyone
// else keeps the group where they may, and is told), its time stamps and its holes.
TEST_F(NmeTest, ABackupKeepsOwnerModeAndHoles) {
  constexpr std::size_t kLate = 8 * 1024 * 1024 - 11;  // where the last data lies, far beyond channel 6144
  std::string bytes = Sample();
  bytes.resize(kLate + 4, '\0');
  const std::string path = Put("CHANNELS.NME", "");
  {
    // Sparse: the records at the start, then a hole, then one block of data at the end.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, Sample().data(), Sample().size(), 0), static_cast<ssize_t>(Sample().size()));
    ASSERT_EQ(pwrite(fd, "LATE", 4, kLate), 4);
    close(fd);
  }
  bytes.replace(kLate, 4, "LATE");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
  }
  // Each kind of backup, of the file as it was before the runs.
  for (const auto& [option, name, channel] :
       {std::tuple{"--backup", ".BAK", "2"}, {"--backup=numbered", ".BAK.1", "3"}}) {
    SCOPED_TRACE(option);
    const mode_t mask = umask(022);
    const NmeRun run = Run({"set", option, "CHANNELS.NME", channel, "JAZZ"});
    umask(mask);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string copied = Bytes(std::string("CHANNELS.NME") + name);
    ASSERT_EQ(copied.size(), bytes.size());
    EXPECT_TRUE(copied == bytes) << "the backup differs from the file at byte "
                                 << std::mismatch(copied.begin(), copied.end(), bytes.begin()).first - copied.begin();
    struct stat backup {};
    ASSERT_EQ(stat((path + name).c_str(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 07777, 0666u);
    EXPECT_LT(backup.st_blocks * 512, 1024 * 1024) << "the hole was written out";
    if (root) {
      EXPECT_EQ(backup.st_uid, 4321u);
      EXPECT_EQ(backup.st_gid, 8765u);
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(backup.st_uid, geteuid());
    }
    bytes = WithRecord(bytes, std::stoi(channel), Record("JAZZ"));
  }
}

// --backup=numbered counts as cp --backup=numbered does: one above the highest number there is, so that every
// earlier state is kept; none is made when nothing is written, and none is ever replaced.
TEST_F(NmeTest, NumberedBackupsKeepEveryEarlierState) {
  fs::create_directories(dir.Path() / "BBS");
  Put("BBS/CHANNELS.NME", Sample());
  for (const char* name : {"CHANNELS.NME.BAK.1", "CHANNELS.NME.BAK.3", "CHANNELS.NME.BAK.007", "CHANNELS.NME.BAK.x",
                           "CHANNELS.NME.BAK.12345678901", "OTHER.NME.BAK.9", "CHANNELS.NME.BAK"})
    Put(std::string("BBS/") + name, "old");
  EXPECT_EQ(Run({"set", "--backup=numbered", "bbs/channels.nme", "2", "JAZZ"}).status, 0);
  EXPECT_EQ(Bytes("BBS/CHANNELS.NME.BAK.4"), Sample());
  EXPECT_EQ(Run({"set", "--backup=numbered", "bbs/channels.nme", "2", "JAZZ"}).status, 0);  // nothing to write
  EXPECT_FALSE(fs::exists(dir.Path() / "BBS/CHANNELS.NME.BAK.5"));
  EXPECT_EQ(Run({"clear", "--backup=numbered", "bbs/channels.nme", "2"}).status, 0);
  EXPECT_EQ(Bytes("BBS/CHANNELS.NME.BAK.5"), WithRecord(Sample(), 2, Record("JAZZ")));
  EXPECT_EQ(Bytes("BBS/CHANNELS.NME.BAK.3"), "old");
  EXPECT_EQ(Bytes("BBS/CHANNELS.NME.BAK"), "old");
  // A dry run makes none; a backup that cannot be made is named by its number and writes nothing.
  EXPECT_EQ(Run({"set", "-n", "--backup=numbered", "bbs/channels.nme", "2", "ROCK"}).status, 0);
  EXPECT_FALSE(fs::exists(dir.Path() / "BBS/CHANNELS.NME.BAK.6"));
  host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 1, ENOSPC);
  const NmeRun full = Run({"set", "--backup=numbered", "bbs/channels.nme", "2", "ROCK"});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err,
            "nme: bbs/CHANNELS.NME.BAK.6: the backup cannot be written: the disk is full; nothing was written to "
            "bbs/channels.nme\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "BBS/CHANNELS.NME.BAK.6"));
  EXPECT_EQ(Bytes("BBS/CHANNELS.NME"), WithRecord(Sample(), 2, Record("")));
}

// A termination signal that arrives while the backup is made stops it: the partial backup is removed and the
// run ends for the signal before anything of the file is written.
TEST_F(NmeTest, ASignalDuringTheBackupEndsTheRunWithNothingWritten) {
  // The file is read in several pieces for its backup; the signal comes with the first piece written.
  std::string big = Sample();
  big.resize(300 * 1024, '\x01');
  Put("CHANNELS.NME", big);
  watched.afterWriteAt = [&] { signals.arriving = SIGTERM; };
  const NmeRun run = Run({"set", "--backup", "CHANNELS.NME", "2", "JAZZ"});
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_EQ(watched.heldAtWrite.size(), 1u) << "the backup went on after the signal";
  EXPECT_FALSE(fs::exists(dir.Path() / "CHANNELS.NME.BAK"));
  EXPECT_EQ(Bytes("CHANNELS.NME"), big);
}

// --backup=force makes the new copy beside the old backup and puts it in its place only once it is whole and
// on disk: whatever stops it, the old backup stays as it was and no piece of the new one is left.
TEST_F(NmeTest, AForcedBackupThatFailsLeavesTheOldOne) {
  std::string big = Sample();
  big.resize(300 * 1024, '\x01');  // copied in several pieces
  const std::string kNothing = "; nothing was written to CHANNELS.NME\n";
  const struct {
    const char* what;
    std::string bytes;
    std::function<void()> arrange;
    int status;
    std::string err;
  } cases[] = {
      {"the copy cannot be made", Sample(), [&] { host.Fail(HostCall::Open, host.Calls(HostCall::Open) + 2, ENOSPC); },
       2, "nme: CHANNELS.NME.BAK: the backup cannot be made: the disk is full" + kNothing},
      {"the disk fills up", big, [&] { host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 2, ENOSPC); }, 2,
       "nme: CHANNELS.NME.BAK: the backup cannot be written: the disk is full" + kNothing},
      {"the flush fails", Sample(), [&] { host.Fail(HostCall::Sync, host.Calls(HostCall::Sync) + 1, EIO); }, 2,
       "nme: CHANNELS.NME.BAK: the backup cannot be flushed to disk: the disk reported a fault" + kNothing},
      {"the new one cannot take the old one's name", Sample(),
       [&] { host.Fail(HostCall::Rename, host.Calls(HostCall::Rename) + 1, EACCES); }, 2,
       "nme: CHANNELS.NME.BAK: the old backup cannot be replaced: permission denied" + kNothing},
      {"a signal comes", big, [&] { watched.afterWriteAt = [&] { signals.arriving = SIGTERM; }; }, 128 + SIGTERM, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CHANNELS.NME", c.bytes);
    Put("CHANNELS.NME.BAK", "old");
    c.arrange();
    const NmeRun run = Run({"set", "--backup=force", "CHANNELS.NME", "2", "JAZZ"});
    watched.afterWriteAt = nullptr;
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Bytes("CHANNELS.NME"), c.bytes);
    EXPECT_EQ(Bytes("CHANNELS.NME.BAK"), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CHANNELS.NME", "CHANNELS.NME.BAK"}));
  }
  // Made whole, it takes the old one's place, with the file's mode.
  const std::string path = Put("CHANNELS.NME", Sample());
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Run({"set", "--backup=force", "CHANNELS.NME", "2", "JAZZ"}).status, 0);
  EXPECT_EQ(Bytes("CHANNELS.NME.BAK"), Sample());
  EXPECT_EQ(fs::status(path + ".BAK").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// The messages name the backup that is made: beside the file the name resolved to, under that file's name.
TEST_F(NmeTest, TheBackupIsNamedAsTheFileItIsMadeBeside) {
  fs::create_directories(dir.Path() / "BBS");
  const struct {
    std::string given, file, shown;
  } cases[] = {
      {"channels.nme", "CHANNELS.NME", "CHANNELS.NME.BAK"},
      {"bbs/Channels.Nme", "BBS/CHANNELS.NME", "bbs/CHANNELS.NME.BAK"},
      {"bbs/channels.nme", "BBS/channels.nme", "bbs/channels.nme.BAK"},  // only a lower-case file there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    for (const auto& entry : fs::directory_iterator(dir.Path() / "BBS")) fs::remove(entry.path());
    fs::remove(dir.Path() / "CHANNELS.NME.BAK");
    Put(c.file, Sample());
    EXPECT_EQ(Run({"set", "--backup", c.given, "2", "JAZZ"}).status, 0);
    EXPECT_EQ(Bytes(c.file + ".BAK"), Sample());
    const NmeRun again = Run({"set", "--backup", c.given, "2", "ROCK"});
    EXPECT_EQ(again.err, "nme: " + c.shown + ": already exists (--backup=force replaces it); nothing was written to " +
                             c.given + "\n");
  }
}

// A dry run fails where the real run would: a read-only file, an existing backup that may not be replaced.
TEST_F(NmeTest, ADryRunFailsWhereTheRealRunWould) {
  Put("CHANNELS.NME", Sample());
  Put("CHANNELS.NME.BAK", "old");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {{"set", "--dry-run", "--backup", "CHANNELS.NME", "3", "JAZZ"},
       2,
       "",
       "nme: CHANNELS.NME.BAK: already exists (--backup=force replaces it); nothing was written to CHANNELS.NME\n"},
      {{"set", "--dry-run", "--backup=force", "CHANNELS.NME", "3", "JAZZ"}, 0, "3\tNEWS\tJAZZ\n", ""},
      {{"set", "--dry-run", "--backup", "CHANNELS.NME", "3", "NEWS"}, 0, "", ""},  // nothing to write, no backup
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[2]);
    const NmeRun dry = Run(c.arguments);
    const NmeRun real = Run([&] {
      std::vector<std::string> arguments = c.arguments;
      arguments.erase(arguments.begin() + 1);
      return arguments;
    }());
    EXPECT_EQ(dry.status, c.status);
    EXPECT_EQ(dry.out, c.out);
    EXPECT_EQ(dry.err, c.err);
    EXPECT_EQ(real.status, c.status) << "the real run ends as the dry run said";
    EXPECT_EQ(real.err, c.err);
    Put("CHANNELS.NME", Sample());
    Put("CHANNELS.NME.BAK", "old");
  }
}

}  // namespace
}  // namespace tolvex::testing
