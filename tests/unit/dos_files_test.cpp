// DOS handle and directory services over real temporary files, with host faults where the host would
// not fail by itself.
#include "platform/pc/dos_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/dos_names.h"
#include "support/faulty_file_system.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace tolvex::platform {
void PrintTo(const DosStatus& status, std::ostream* out) {
  *out << "{dos " << int{status.dosError} << ", device " << int{status.deviceError} << "}";
}
}  // namespace tolvex::platform

// The memory the read buffer holds, seen from outside: the blocks of its size that array new has given
// and array delete has not taken back, in this test binary.
namespace {
std::array<void*, 16> readBufferBlocks{};

std::size_t ReadBufferMemory() {
  return static_cast<std::size_t>(std::count_if(readBufferBlocks.begin(), readBufferBlocks.end(),
                                                [](void* block) { return block != nullptr; })) *
         tolvex::platform::DosFiles::kReadBufferBytes;
}
}  // namespace

void* operator new[](std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (size == tolvex::platform::DosFiles::kReadBufferBytes)
    if (auto free = std::find(readBufferBlocks.begin(), readBufferBlocks.end(), nullptr);
        free != readBufferBlocks.end())
      *free = block;
  return block;
}
void operator delete[](void* block) noexcept {
  if (block == nullptr) return;
  std::replace(readBufferBlocks.begin(), readBufferBlocks.end(), block, static_cast<void*>(nullptr));
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept { operator delete[](block); }

namespace tolvex::testing {
namespace {

using platform::DosFiles;
using platform::DosStatus;
namespace dos_error = platform::dos_error;
namespace device_error = platform::device_error;

constexpr DosStatus kOk{};
DosStatus Dos(std::uint8_t error) { return DosStatus{error, 0}; }
DosStatus Device(std::uint8_t error) { return DosStatus{0, error}; }

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class DosFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  FaultyFileSystem host;
  DosFiles files{host, dir.Path().string()};

  std::uint16_t OpenOk(std::string_view name, std::uint8_t access = 2) {
    std::uint16_t handle = 0;
    EXPECT_EQ(files.Open(name, access, handle), kOk) << name;
    return handle;
  }
  // Reads `count` bytes at the file pointer; the text of what came, or "!" on failure.
  std::string ReadText(std::uint16_t handle, std::size_t count) {
    std::vector<std::uint8_t> buffer(count);
    std::uint16_t moved = 0;
    if (!files.Read(handle, buffer, moved).Ok()) return "!";
    return {buffer.begin(), buffer.begin() + moved};
  }
  void SeekTo(std::uint16_t handle, std::uint32_t position) {
    std::uint32_t at = 0;
    ASSERT_EQ(files.Seek(handle, platform::SeekOrigin::Start, static_cast<std::int32_t>(position), at), kOk);
  }
};

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchesDosPatternTest, WildcardsAndCase) {
  const PatternCase cases[] = {
      {"*.*", "README", true},
      {"*.*", "channels.nme", true},
      {"*", "a.b", true},
      {"CHANNELS.NME", "channels.nme", true},
      {"ch*.NmE", "CHANNELS.nme", true},
      {"CHANNELS.NM?", "channels.nme", true},
      {"CHANNELS.NM?", "channels.nm", false},
      {"?.TXT", "ab.txt", false},
      {"A*B", "aXXb", true},
      {"A*B", "aXXbc", false},
      {"CHANNELS.*", "channels", true},
      {"*.", "README", true},
      {"*.", "a.b", false},
      {"*.NME", "x.nmex", false},
      {"CHANNELS.NME", "channels.nmf", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(PackDosTimeDateTest, PacksAndClampsToTheRangeDosShows) {
  using T = platform::HostLocalTime;
  using Words = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_EQ(platform::PackDosTimeDate(T{1992, 3, 7, 9, 5, 9}),
            (Words{(9 << 11) | (5 << 5) | 4, (12 << 9) | (3 << 5) | 7}));
  EXPECT_EQ(platform::PackDosTimeDate(T{1979, 12, 31, 23, 59, 59}), (Words{0, (1 << 5) | 1}));
  EXPECT_EQ(platform::PackDosTimeDate(T{2150, 1, 1, 0, 0, 0}),
            (Words{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31}));
}

TEST_F(DosFilesTest, DosNamesResolveOnTheHostAndOpen) {
  const auto hostPath = [&](const std::string& name) {
    return platform::ResolveDosName(host, dir.Path().string(), platform::SplitDosName(name)).path;
  };
  std::filesystem::create_directory(dir.Path() / "Bbs");
  const std::string file = dir.Write("Bbs/Channels.nme", "x");
  std::string upperRoot = dir.Path().string();
  for (char& c : upperRoot) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name :
       std::vector<std::string>{"BBS\\CHANNELS.NME", "c:bbs/channels.NME", "C:" + upperRoot + "\\BBS\\CHANNELS.NME",
                                upperRoot + "/bbs\\\\CHANNELS.NME", "D:.\\BBS\\..\\BBS\\CHANNELS.NME"}) {
    EXPECT_EQ(std::filesystem::weakly_canonical(hostPath(name)), file) << name;
    const std::uint16_t handle = OpenOk(name);
    EXPECT_EQ(files.Close(handle), kOk);
  }
  // An exact match wins; otherwise the first of the case-blind matches in byte order.
  dir.Write("ABC", "upper");
  dir.Write("abc", "lower");
  EXPECT_EQ(hostPath("abc"), (dir.Path() / "abc").string());
  EXPECT_EQ(hostPath("Abc"), (dir.Path() / "ABC").string());
  // A name as typed is upper-cased, and still its parts as typed win where the host has them.
  const auto typedPath = [&](const std::string& name) {
    return platform::ResolveDosName(host, dir.Path().string(), platform::SplitTypedDosName(name)).path;
  };
  EXPECT_EQ(typedPath("abc"), (dir.Path() / "abc").string());
  EXPECT_EQ(typedPath("aBc"), (dir.Path() / "ABC").string());
  // The PC opens a name as it is given where the host has it so, else in upper case.
  for (const auto& [given, held] :
       {std::pair<const char*, const char*>{"abc", "lower"}, {"ABC", "upper"}, {"aBc", "upper"}}) {
    const std::uint16_t handle = OpenOk(given);
    std::array<std::uint8_t, 5> bytes{};
    std::uint16_t moved = 0;
    EXPECT_EQ(files.Read(handle, bytes, moved), kOk);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + moved), held) << given;
    EXPECT_EQ(files.Close(handle), kOk);
  }
}

struct OpenErrorCase {
  const char* name;
  int error;  // injected into the host's open; 0: the name itself fails
  const char* dosName;
  std::uint8_t access;
  DosStatus expected;
  friend void PrintTo(const OpenErrorCase& c, std::ostream* out) { *out << c.name; }
};

class OpenErrorTest : public DosFilesTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrorTest, MapsToDosErrors) {
  const OpenErrorCase& c = GetParam();
  dir.Write("file.nme", "data");
  dir.Write("locked.nme", "data");
  std::filesystem::permissions(dir.Path() / "locked.nme",
                               std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  std::filesystem::create_directory(dir.Path() / "sub");
  ASSERT_EQ(mkfifo((dir.Path() / "pipe.nme").c_str(), 0666), 0);
  if (c.error != 0) host.Fail(HostCall::Open, 1, c.error);
  std::uint16_t handle = 99;
  EXPECT_EQ(files.Open(c.dosName, c.access, handle), c.expected);
  EXPECT_EQ(handle, 99);
  EXPECT_EQ(host.OpenDescriptors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenErrorTest,
    ::testing::Values(OpenErrorCase{"MissingFile", 0, "none.nme", 2, Dos(dos_error::FileNotFound)},
                      OpenErrorCase{"MissingDirectory", 0, "nodir\\file.nme", 2, Dos(dos_error::PathNotFound)},
                      OpenErrorCase{"FileAsDirectory", 0, "file.nme\\x", 2, Dos(dos_error::PathNotFound)},
                      OpenErrorCase{"NoName", 0, "C:", 0, Dos(dos_error::FileNotFound)},
                      OpenErrorCase{"BadAccess", 0, "file.nme", 3, Dos(dos_error::InvalidAccess)},
                      OpenErrorCase{"SharingBits", 0, "file.nme", 0x42, Dos(dos_error::InvalidAccess)},
                      OpenErrorCase{"Directory", 0, "sub", 0, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"FifoForReading", 0, "pipe.nme", 0, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"FifoForWriting", 0, "pipe.nme", 2, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"ReadOnlyForWriting", 0, "LOCKED.NME", 1, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"ReadOnlyForBoth", 0, "locked.nme", 2, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"Enoent", ENOENT, "file.nme", 2, Dos(dos_error::FileNotFound)},
                      OpenErrorCase{"Enametoolong", ENAMETOOLONG, "file.nme", 2, Dos(dos_error::PathNotFound)},
                      OpenErrorCase{"Eloop", ELOOP, "file.nme", 2, Dos(dos_error::PathNotFound)},
                      OpenErrorCase{"Emfile", EMFILE, "file.nme", 2, Dos(dos_error::TooManyOpenFiles)},
                      OpenErrorCase{"Enfile", ENFILE, "file.nme", 2, Dos(dos_error::TooManyOpenFiles)},
                      OpenErrorCase{"Eacces", EACCES, "file.nme", 2, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"Eperm", EPERM, "file.nme", 2, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"Erofs", EROFS, "file.nme", 2, Dos(dos_error::AccessDenied)},
                      OpenErrorCase{"Eio", EIO, "file.nme", 2, Device(device_error::GeneralFailure)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DosFilesTest, ReadOnlyFileOpensForReadingAndInterruptedOpenIsRetried) {
  dir.Write("locked.nme", "data");
  std::filesystem::permissions(dir.Path() / "locked.nme", std::filesystem::perms::owner_read);
  const std::uint16_t handle = OpenOk("locked.nme", 0);
  EXPECT_EQ(ReadText(handle, 11), "data");
  std::uint16_t moved = 7;
  EXPECT_EQ(files.Write(handle, Bytes("x"), moved), Dos(dos_error::AccessDenied));
  EXPECT_EQ(moved, 7);

  dir.Write("file.nme", "data");
  host.Fail(HostCall::Open, host.Calls(HostCall::Open) + 1, EINTR);
  EXPECT_EQ(ReadText(OpenOk("file.nme"), 11), "data");
}

TEST_F(DosFilesTest, HandleTableHoldsFifteenAndClosedHandlesAreInvalid) {
  dir.Write("f", "data");
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 15; ++i) handles.push_back(OpenOk("f"));
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  std::uint16_t handle = 0;
  EXPECT_EQ(files.Open("f", 0, handle), Dos(dos_error::TooManyOpenFiles));

  EXPECT_EQ(files.Close(7), kOk);
  EXPECT_EQ(OpenOk("f"), 7);  // the lowest free handle, as DOS gives them
  for (const std::uint16_t h : handles) EXPECT_EQ(files.Close(h), kOk);

  // The host hands the closed descriptor to another file; the DOS handle must not reach it.
  const int other = open(dir.Write("other", "secret").c_str(), O_RDONLY);
  std::uint8_t byte = 0;
  std::uint16_t moved = 0;
  std::uint32_t position = 0;
  for (const std::uint16_t h : {std::uint16_t{5}, std::uint16_t{0}, std::uint16_t{2}, std::uint16_t{20}}) {
    EXPECT_EQ(files.Read(h, {&byte, 1}, moved), Dos(dos_error::InvalidHandle));
    EXPECT_EQ(files.Write(h, {&byte, 1}, moved), Dos(dos_error::InvalidHandle));
    EXPECT_EQ(files.Seek(h, platform::SeekOrigin::End, 0, position), Dos(dos_error::InvalidHandle));
    EXPECT_EQ(files.Close(h), Dos(dos_error::InvalidHandle));
  }
  close(other);
}

TEST_F(DosFilesTest, ReadsInPiecesToTheEnd) {
  dir.Write("f", "0123456789abcdefghijklmnopqrstuvwxyzZ");  // 37 bytes
  const std::uint16_t handle = OpenOk("f");
  EXPECT_EQ(ReadText(handle, 11), "0123456789a");
  EXPECT_EQ(ReadText(handle, 11), "bcdefghijkl");
  EXPECT_EQ(ReadText(handle, 11), "mnopqrstuvw");
  EXPECT_EQ(ReadText(handle, 11), "xyzZ");
  EXPECT_EQ(ReadText(handle, 11), "");
  SeekTo(handle, 1000);
  EXPECT_EQ(ReadText(handle, 11), "");
  std::uint32_t position = 0;
  EXPECT_EQ(files.Seek(handle, platform::SeekOrigin::End, -4, position), kOk);
  EXPECT_EQ(position, 33u);
  EXPECT_EQ(ReadText(handle, 11), "xyzZ");
}

TEST_F(DosFilesTest, SmallReadsOfALargeFileUseFewHostReads) {
  const std::string bytes = ChannelFile(100000, {"FIRST"});  // 1.1 MB
  dir.Write("big", bytes);
  const std::uint16_t handle = OpenOk("big");
  std::size_t total = 0;
  for (std::string piece; !(piece = ReadText(handle, 11)).empty();) total += piece.size();
  EXPECT_EQ(total, bytes.size());
  EXPECT_LE(static_cast<std::size_t>(host.Calls(HostCall::Read)), bytes.size() / DosFiles::kReadBufferBytes + 2);
}

// One read buffer serves every open file in turn, and goes back once a read finds the end of its file.
TEST_F(DosFilesTest, OneReadBufferServesTheFilesInTurn) {
  const std::string one = ChannelFile(3000, {"ONE"}), two = ChannelFile(2000, {"", "TWO"});
  dir.Write("one", one);
  dir.Write("two", two);
  const std::uint16_t a = OpenOk("one"), b = OpenOk("two");
  std::string readOne, readTwo;
  for (int i = 0; i < 1200; ++i) {
    readOne += ReadText(a, 11);
    readTwo += ReadText(b, 11);
    if (i == 600) {  // written while the buffer holds the other file's bytes, then read back
      SeekTo(a, 0);
      std::uint16_t moved = 0;
      ASSERT_EQ(files.Write(a, Bytes("WRITTEN"), moved), kOk);
      SeekTo(a, 0);
      EXPECT_EQ(ReadText(b, 11), two.substr(601 * 11, 11));
      EXPECT_EQ(ReadText(a, 11), "WRITTEN" + one.substr(7, 4));
      SeekTo(a, 601 * 11);
      SeekTo(b, 601 * 11);
    }
  }
  EXPECT_EQ(readOne, one.substr(0, 1200 * 11));
  EXPECT_EQ(readTwo, two.substr(0, 1200 * 11));
  EXPECT_EQ(ReadBufferMemory(), DosFiles::kReadBufferBytes);
  while (!ReadText(b, 11).empty()) {
  }
  EXPECT_EQ(ReadBufferMemory(), 0u) << "the end of file 2";
  EXPECT_EQ(ReadText(a, 11), one.substr(1200 * 11, 11));
  EXPECT_EQ(ReadBufferMemory(), DosFiles::kReadBufferBytes);
  EXPECT_EQ(files.Close(a), kOk);
  EXPECT_EQ(ReadBufferMemory(), 0u) << "closed with the buffer";
}

TEST_F(DosFilesTest, ReadsSeeWhatWasWritten) {
  dir.Write("f", std::string(37, '.'));
  const std::uint16_t handle = OpenOk("f");
  EXPECT_EQ(ReadText(handle, 11), "...........");  // the whole file is buffered now
  std::uint16_t moved = 0;
  EXPECT_EQ(files.Write(handle, Bytes("WRITTEN"), moved), kOk);
  EXPECT_EQ(moved, 7);
  SeekTo(handle, 35);
  EXPECT_EQ(files.Write(handle, Bytes("END+"), moved), kOk);  // past the end of what was read
  SeekTo(handle, 8);
  EXPECT_EQ(ReadText(handle, 11), "...WRITTEN.");
  SeekTo(handle, 33);
  EXPECT_EQ(ReadText(handle, 11), "..END+");
  EXPECT_EQ(files.Close(handle), kOk);
  EXPECT_EQ(dir.Read("f"),
            "..........."
            "WRITTEN"
            "................."
            "END+");
}

// A write the disk cannot take whole succeeds short, as DOS's does, with nothing of it left in the file:
// the part that went in is taken out again, whether it extended the file or replaced bytes in place.
TEST_F(DosFilesTest, WritesTheDiskCannotTakeWholeSucceedShortAndLeaveTheFileAsItWas) {
  dir.Write("f", "0123456789");
  const std::uint16_t handle = OpenOk("f");
  std::uint16_t moved = 0;
  std::uint32_t position = 0;
  host.WithoutRoomReservation();
  ASSERT_EQ(files.Seek(handle, platform::SeekOrigin::Start, 7, position), kOk);
  host.Short(HostCall::Write, 1, 5);  // 3 bytes in place, 2 beyond the end
  host.Fail(HostCall::Write, 2, ENOSPC);
  EXPECT_EQ(files.Write(handle, Bytes("ABCDEFGHIJK"), moved), kOk);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(dir.Read("f"), "0123456789");
  ASSERT_EQ(files.Seek(handle, platform::SeekOrigin::Start, 12, position), kOk);
  host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 1, EDQUOT);
  EXPECT_EQ(files.Write(handle, Bytes("LMN"), moved), kOk);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(dir.Read("f"), "0123456789");
  // A failure after part of a write takes the part out too, and says what failed.
  ASSERT_EQ(files.Seek(handle, platform::SeekOrigin::Start, 2, position), kOk);
  host.Short(HostCall::Write, host.Calls(HostCall::Write) + 1, 4);
  host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 2, EIO);
  EXPECT_EQ(files.Write(handle, Bytes("abcdef"), moved), (DosStatus{0, platform::device_error::WriteFault}));
  EXPECT_EQ(dir.Read("f"), "0123456789");
  // A short write that the disk can follow up is carried on; an interrupted one is retried.
  ASSERT_EQ(files.Seek(handle, platform::SeekOrigin::Start, 5, position), kOk);
  host.Short(HostCall::Write, host.Calls(HostCall::Write) + 1, 2);
  host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 2, EINTR);
  EXPECT_EQ(files.Write(handle, Bytes("OPQRSTUVWXY"), moved), kOk);
  EXPECT_EQ(moved, 11);
  EXPECT_EQ(files.Close(handle), kOk);
  EXPECT_EQ(dir.Read("f"), "01234OPQRSTUVWXY");
}

// The name a file was opened by is looked at again: it still leads there, or another program has put
// a new file in its place or removed it. Two handles on one file are told from two files.
TEST_F(DosFilesTest, TellsWhetherANameStillLeadsToTheFileOpen) {
  dir.Write("f", "ONE");
  dir.Write("g", "TWO");
  std::filesystem::create_hard_link(dir.Path() / "f", dir.Path() / "link");
  const std::uint16_t f = OpenOk("f"), again = OpenOk("f"), link = OpenOk("link"), g = OpenOk("g");
  EXPECT_TRUE(files.StillNamed(f));
  EXPECT_TRUE(files.SameFile(f, again));
  EXPECT_TRUE(files.SameFile(f, link));
  EXPECT_FALSE(files.SameFile(f, g));
  dir.Write("new", "NEW");
  std::filesystem::rename(dir.Path() / "new", dir.Path() / "f");
  EXPECT_FALSE(files.StillNamed(f));
  EXPECT_TRUE(files.StillNamed(link));
  std::filesystem::remove(dir.Path() / "link");
  EXPECT_FALSE(files.StillNamed(link));
  dir.Write("g", "CHANGED IN PLACE");
  EXPECT_TRUE(files.StillNamed(g));
  EXPECT_FALSE(files.StillNamed(99));
  EXPECT_FALSE(files.SameFile(f, 99));
}

// A locked file is read straight from the host (what was read before the lock may have changed since), one
// host read for each read, whatever the size; a write there then knows what it replaces without reading it:
// a failed write is still put back whole, and a second write over the first puts back the first.
TEST_F(DosFilesTest, ALockedFileIsReadFreshAndWhatWasReadServesTheRepair) {
  dir.Write("f", std::string(40, 'o'));
  const std::uint16_t handle = OpenOk("f");
  EXPECT_EQ(ReadText(handle, 11), "ooooooooooo");  // into the read buffer
  dir.Write("f", std::string(40, 'n'));            // another program, in place
  ASSERT_EQ(files.Lock(handle, 0), kOk);
  const int reads = host.Calls(HostCall::Read);
  SeekTo(handle, 11);
  EXPECT_EQ(ReadText(handle, 22), std::string(22, 'n'));
  EXPECT_EQ(host.Calls(HostCall::Read), reads + 1);

  std::uint16_t moved = 0;
  SeekTo(handle, 22);
  ASSERT_EQ(files.Write(handle, Bytes("ABCDEFGHIJK"), moved), kOk);
  host.Short(HostCall::Write, host.Calls(HostCall::Write) + 1, 4);
  host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 2, ENOSPC);
  SeekTo(handle, 22);
  EXPECT_EQ(files.Write(handle, Bytes("abcdefghijk"), moved), kOk);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(host.Calls(HostCall::Read), reads + 1) << "what the writes replaced was known";
  EXPECT_EQ(dir.Read("f"), std::string(22, 'n') + "ABCDEFGHIJK" + std::string(7, 'n'));
}

// Beyond the end of a locked file a read finds nothing, and a write there that the disk takes only in part is
// cut back to the file's length, known from the lock's read.
TEST_F(DosFilesTest, ALockedFileCutsBackAWriteBeyondItsEnd) {
  dir.Write("f", std::string(30, 'o'));
  const std::uint16_t handle = OpenOk("f");
  ASSERT_EQ(files.Lock(handle, 0), kOk);
  SeekTo(handle, 44);
  EXPECT_EQ(ReadText(handle, 11), "");
  host.WithoutRoomReservation();
  host.Short(HostCall::Write, host.Calls(HostCall::Write) + 1, 4);
  host.Fail(HostCall::Write, host.Calls(HostCall::Write) + 2, ENOSPC);
  std::uint16_t moved = 0;
  SeekTo(handle, 44);
  EXPECT_EQ(files.Write(handle, Bytes("ABCDEFGHIJK"), moved), kOk);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(dir.Read("f"), std::string(30, 'o'));
}

// The lock is the host's; another holder makes it wait and then refuses it with 33, lock violation; a file open
// twice is locked once (flock's two open files would shut each other out); a host without locks leaves the
// file to be written unlocked; and only a file that was written is flushed when it is closed.
TEST_F(DosFilesTest, LocksOnceAndFlushesOnlyWhatWasWritten) {
  const std::string path = dir.Write("f", std::string(22, 'x'));
  const std::uint16_t one = OpenOk("f"), two = OpenOk("f");
  ASSERT_EQ(files.Lock(one, 0), kOk);
  ASSERT_EQ(files.Lock(two, 0), kOk);
  EXPECT_EQ(host.Calls(HostCall::Lock), 1);
  EXPECT_EQ(files.Close(one), kOk);
  EXPECT_EQ(files.Close(two), kOk);
  EXPECT_EQ(host.Calls(HostCall::Sync), 0) << "neither was written";

  const std::uint16_t three = OpenOk("f");
  {
    const LockHolder other(path);  // another program
    ASSERT_TRUE(other.Holds()) << "closing let go";
    EXPECT_EQ(files.Lock(three, 0), Dos(dos_error::LockViolation));
  }
  host.Fail(HostCall::Lock, host.Calls(HostCall::Lock) + 1, ENOLCK);
  EXPECT_EQ(files.Lock(three, 0), kOk);
  std::uint16_t moved = 0;
  ASSERT_EQ(files.Write(three, Bytes("y"), moved), kOk);
  EXPECT_EQ(files.Close(three), kOk);
  EXPECT_EQ(host.Calls(HostCall::Sync), 1);
}

struct FaultCase {
  const char* name;
  HostCall call;
  int error;
  DosStatus expected;
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class HostFaultTest : public DosFilesTest, public ::testing::WithParamInterface<FaultCase> {};

// One read, one write, a seek from the end, and the close, on a file of 37 bytes.
TEST_P(HostFaultTest, ReachesTheCallerAsACode) {
  const FaultCase& c = GetParam();
  dir.Write("f", std::string(37, 'x'));
  const std::uint16_t handle = OpenOk("f");
  host.Fail(c.call, host.Calls(c.call) + 1, c.error);
  std::vector<std::uint8_t> buffer(11);
  std::uint16_t moved = 0;
  std::uint32_t position = 0;
  DosStatus status;
  switch (c.call) {
    case HostCall::Read: status = files.Read(handle, buffer, moved); break;
    case HostCall::Write: status = files.Write(handle, buffer, moved); break;
    case HostCall::Seek: status = files.Seek(handle, platform::SeekOrigin::End, 0, position); break;
    case HostCall::Sync:
      ASSERT_EQ(files.Write(handle, buffer, moved), kOk);  // only a file that was written is flushed
      status = files.Close(handle);
      break;
    default: status = files.Close(handle); break;
  }
  EXPECT_EQ(status, c.expected);
  if (c.call == HostCall::Sync || c.call == HostCall::Close) {
    EXPECT_EQ(files.Close(handle), Dos(dos_error::InvalidHandle));  // released all the same
    EXPECT_EQ(host.Calls(HostCall::Close), 1);
  } else {
    // The handle goes on working.
    SeekTo(handle, 30);
    EXPECT_EQ(ReadText(handle, 11), "xxxxxxx");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostFaultTest,
    ::testing::Values(FaultCase{"ReadEio", HostCall::Read, EIO, Device(device_error::ReadFault)},
                      FaultCase{"ReadEintr", HostCall::Read, EINTR, kOk},
                      FaultCase{"WriteEio", HostCall::Write, EIO, Device(device_error::WriteFault)},
                      FaultCase{"WriteEintr", HostCall::Write, EINTR, kOk},
                      FaultCase{"SeekEio", HostCall::Seek, EIO, Device(device_error::GeneralFailure)},
                      FaultCase{"SeekEintr", HostCall::Seek, EINTR, kOk},
                      FaultCase{"SyncEio", HostCall::Sync, EIO, Device(device_error::WriteFault)},
                      FaultCase{"SyncEnospc", HostCall::Sync, ENOSPC, Dos(dos_error::DiskFull)},
                      FaultCase{"SyncEintr", HostCall::Sync, EINTR, kOk},
                      FaultCase{"CloseEio", HostCall::Close, EIO, Device(device_error::WriteFault)},
                      FaultCase{"CloseEintrIsNotRepeated", HostCall::Close, EINTR, kOk}),
    [](const auto& param) { return std::string(param.param.name); });

// A file looked up and then opened: its directory is read once when it has not changed for a while (the
// host's clock is put ahead so that a directory made just now qualifies), and again whenever it changed in
// between, so that the name rules decide as they would have on a fresh read.
class LookThenOpenTest : public DosFilesTest {
 protected:
  void SetUp() override {
    dir.Write("channels.nme", "first");
    dir.Write("other.nme", "second");
    host.clockAhead = 10'000'000'000;
  }
  // Looks the name up, lets `between` change the directory, opens the name; what the opened file holds.
  template <typename Between>
  std::string LookThenOpen(std::string_view name, Between between) {
    platform::DirEntry entry;
    EXPECT_EQ(files.FindFirst(name, 0x20, entry), kOk);
    between();
    std::uint16_t handle = 0;
    const DosStatus opened = files.Open(name, 0, handle);
    if (!opened.Ok()) return "refused " + std::to_string(opened.dosError);
    return ReadText(handle, 100);
  }
};

TEST_F(LookThenOpenTest, ReadsTheDirectoryOnceForBothFiles) {
  EXPECT_EQ(LookThenOpen("CHANNELS.NME", [] {}), "first");
  EXPECT_EQ(LookThenOpen("OTHER.NME", [] {}), "second");
  EXPECT_EQ(host.Listings(), 1);
  // The names read say that neither is there as it was typed: no look at that name by itself.
  EXPECT_EQ(host.PathStats((dir.Path() / "CHANNELS.NME").string()), 0);
  EXPECT_EQ(host.PathStats((dir.Path() / "OTHER.NME").string()), 0);
}

TEST_F(LookThenOpenTest, ADirectoryJustChangedIsReadAgain) {
  host.clockAhead = 0;  // the directory was made a moment ago
  EXPECT_EQ(LookThenOpen("CHANNELS.NME", [] {}), "first");
  EXPECT_EQ(host.Listings(), 2);
}

TEST_F(LookThenOpenTest, ChangesBetweenTheLookAndTheOpenAreSeen) {
  const auto path = [&](const char* name) { return dir.Path() / name; };
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* opened;
  };
  const Case cases[] = {
      {"renamed away", [&] { std::filesystem::rename(path("channels.nme"), path("moved.nme")); }, "refused 2"},
      {"renamed into its place",
       [&] {
         std::filesystem::rename(path("channels.nme"), path("moved.nme"));
         std::filesystem::rename(path("other.nme"), path("channels.nme"));
       },
       "second"},
      {"a match earlier in byte order", [&] { dir.Write("Channels.nme", "earlier"); }, "earlier"},
      {"the exact name", [&] { dir.Write("CHANNELS.NME", "exact"); }, "exact"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& file : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove(file.path());
    SetUp();
    EXPECT_EQ(LookThenOpen("CHANNELS.NME",
                           [&] {
                             c.change();
                             ++host.changeTimeAhead;  // the change time moves on, as it does for every change
                           }),
              c.opened);
  }
}

struct Found {
  std::string name;
  std::uint8_t attribute;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.name << "/" << static_cast<int>(f.attribute);
  }
};

class FindTest : public DosFilesTest {
 protected:
  void SetUp() override {
    dir.Write("alpha.nme", "12345");
    dir.Write("Beta.NME", "");
    std::filesystem::permissions(dir.Path() / "Beta.NME", std::filesystem::perms::owner_read);
    dir.Write(".hidden.nme", "");
    dir.Write("other.txt", "");
    std::filesystem::create_directory(dir.Path() / "sub.nme");
    ASSERT_EQ(mkfifo((dir.Path() / "pipe.nme").c_str(), 0666), 0);
  }
  std::vector<Found> FindAll(std::string_view pattern, std::uint8_t attribute) {
    std::vector<Found> found;
    platform::DirEntry entry;
    for (DosStatus s = files.FindFirst(pattern, attribute, entry); s.Ok(); s = files.FindNext(entry))
      found.push_back({entry.name.data(), entry.attribute});
    EXPECT_EQ(files.FindNext(entry), Dos(dos_error::NoMoreFiles));
    return found;
  }
};

TEST_F(FindTest, SearchAttributeChoosesTheCandidates) {
  const Found alpha{"alpha.nme", 0x20}, beta{"Beta.NME", 0x21}, hidden{".hidden.nme", 0x22}, sub{"sub.nme", 0x10};
  EXPECT_EQ(FindAll("*.NME", 0x20), (std::vector<Found>{beta, alpha}));
  EXPECT_EQ(FindAll("*.nme", 0x00), (std::vector<Found>{beta, alpha}));
  EXPECT_EQ(FindAll("*.NME", 0x10), (std::vector<Found>{beta, alpha, sub}));
  EXPECT_EQ(FindAll("*.NME", 0x02), (std::vector<Found>{hidden, beta, alpha}));
  EXPECT_EQ(FindAll("*.*", 0x16), (std::vector<Found>{hidden, beta, alpha, Found{"other.txt", 0x20}, sub}));
  EXPECT_EQ(FindAll("PIPE.NME", 0x37), std::vector<Found>{});
}

TEST_F(FindTest, EntryDetailsAndFailures) {
  platform::DirEntry entry;
  ASSERT_EQ(files.FindFirst(dir.Path().string() + "\\ALPHA.NME", 0x20, entry), kOk);
  EXPECT_EQ(entry.size, 5u);
  dir.Write("averylongname.text", "");
  entry.name.fill('#');
  ASSERT_EQ(files.FindFirst("C:AVERYLONG*", 0x20, entry), kOk);
  EXPECT_EQ(std::string(entry.name.data(), 13), std::string("averylongnam\0", 13));

  EXPECT_EQ(files.FindFirst("*.XYZ", 0x20, entry), Dos(dos_error::FileNotFound));
  EXPECT_EQ(files.FindNext(entry), Dos(dos_error::NoMoreFiles));
  EXPECT_EQ(files.FindFirst("nodir\\*.*", 0x20, entry), Dos(dos_error::PathNotFound));
  EXPECT_EQ(files.FindFirst("alpha.nme\\*.*", 0x20, entry), Dos(dos_error::PathNotFound));
}

}  // namespace
}  // namespace tolvex::testing
