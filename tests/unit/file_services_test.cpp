// The file services as the program calls them: argument semantics, result codes and the search texts,
// over real temporary files.
#include "channels/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tolvex::testing {
namespace {

// The modes and codes as the numbers a caller passes, bad ones included.
template <typename Code>
Code As(int number) {
  return static_cast<Code>(number);
}

// Takes a full year and a 1-based month in local time, so 1992, 3 becomes tm_year 92 and tm_mon 2.
// It returns void because ASSERT_EQ needs that; a failed assertion leaves only this helper, and
// the calling test runs on.
void SetLocalModified(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // With -1, mktime works out for itself whether summer time applies on that date. A fixed 0 would
  // shift summer dates by an hour where the local zone has it.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  // The first entry is the access time and the second the modification time; both get the same
  // whole second.
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The members are initialised in the order they are declared, and each layer is built from the
// ones above it: dos from host and dir, files from dos. Moving one up would hand an unconstructed
// object to the next.
class FileServicesTest : public ::testing::Test {
 protected:
  TempDir dir;
  FaultyFileSystem host;
  platform::DosFiles dos{host, dir.Path().string()};
  channels::FileServices files{dos};
  // No test expects 99, so a first call that fails to set the code shows up.
  std::int16_t ECode = 99;

  // Opens as the program does: mode 2, access 2, attribute 0, the name with its closing zero.
  std::int16_t Open(const std::string& name, std::int16_t access = 2) {
    // A refused open leaves the caller's variable alone, so 0 comes back then. ECode tells whether
    // the handle can be used.
    std::int16_t handle = 0;
    ECode = 0;
    files.FileOpenClose(As<channels::OpenMode>(2), name + '\0', As<channels::Access>(access), channels::kNoAttribute,
                        handle, ECode);
    return handle;
  }
  // Closing goes through the same call as opening: the empty name selects it, not the mode. The
  // handle is a copy here, so the caller's variable keeps its number and can be used to probe a
  // closed handle.
  std::int16_t Close(std::int16_t handle) {
    files.FileOpenClose(As<channels::OpenMode>(0), "", As<channels::Access>(2), channels::kNoAttribute, handle, ECode);
    return ECode;
  }
  // FileTransfer of `count` bytes; the text moved, and the code in ECode.
  std::string Transfer(std::int16_t handle, std::int16_t mode, std::int32_t position, std::string bytes,
                       std::int16_t& count) {
    files.FileTransfer(handle, As<channels::TransferMode>(mode), position, bytes, count, ECode);
    // The bytes are a by-value copy that a read fills in place. A negative count is raised to 0
    // before the cast, which would otherwise turn it into a huge length and return the whole
    // buffer.
    return bytes.substr(0, static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
  }
  // The dashes mark what a read did not fill. The result is cut to the count that came back, so a
  // read of 11 with four bytes left gives just those four.
  std::string Read(std::int16_t handle, std::int32_t position, std::int16_t count = 11) {
    return Transfer(handle, 0, position, std::string(11, '-'), count);
  }
};

struct StampCase {
  int year, month, day, hour, minute, second;
  const char* time;
  const char* date;
};

// Seconds come back in steps of two, rounded down: 59 gives 58, 5 gives 4 and 1 gives 0. A file
// dated before 1980 reports the earliest stamp, 01/01/80 at 00:00:00, as the 1975 case shows.
TEST_F(FileServicesTest, FindEntryGivesTheTimeAndDateTexts) {
  const std::string path = dir.Write("channels.nme", std::string(37, 'x'));
  const StampCase cases[] = {
      {1992, 3, 7, 9, 5, 8, "09:05:08", "03/07/92"},    {2005, 12, 31, 23, 59, 59, "23:59:58", "12/31/05"},
      {1999, 1, 2, 3, 4, 5, "03:04:04", "01/02/99"},    {2024, 2, 29, 12, 0, 1, "12:00:00", "02/29/24"},
      {1975, 6, 15, 10, 30, 0, "00:00:00", "01/01/80"}, {1980, 1, 1, 0, 0, 0, "00:00:00", "01/01/80"},
  };
  for (const StampCase& c : cases) {
    SetLocalModified(path, c.year, c.month, c.day, c.hour, c.minute, c.second);
    std::int16_t attribute = 32;
    std::string time = "  :  :  ", date = "  /  /  ", found(13, ' ');
    std::int32_t size = 0;
    files.FindEntry(attribute, time, date, size, "CHANNELS.NME\0", found, As<channels::FindMode>(1), ECode);
    ASSERT_EQ(ECode, 0);
    EXPECT_EQ(time, c.time);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(attribute, 0x20);
    EXPECT_EQ(size, 37);
    // The explicit length 13 keeps the closing zero after the 12 characters of the name; without
    // it the string would end before that zero.
    EXPECT_EQ(found, std::string("channels.nme\0", 13));
  }
}

// The time fills positions 0, 1, 3, 4, 6 and 7, so the caller's own separators and whatever
// follows position 7 survive. The date keeps its dashes in the same way.
TEST_F(FileServicesTest, FindEntryWritesOnlyItsPositions) {
  SetLocalModified(dir.Write("f.nme", ""), 1992, 3, 7, 9, 5, 8);
  std::int16_t attribute = 32;
  std::string time = "ab#cd#efTAIL", date = "  -  -  ", found = std::string(13, ' ') + "REST";
  std::int32_t size = -1;
  files.FindEntry(attribute, time, date, size, "*.*\0", found, As<channels::FindMode>(1), ECode);
  ASSERT_EQ(ECode, 0);
  EXPECT_EQ(time, "09#05#08TAIL");
  EXPECT_EQ(date, "03-07-92");
  // The name field is 13 wide: 5 characters of name, then 8 zeros over the old blanks. REST
  // follows untouched, which makes 17.
  EXPECT_EQ(found, std::string("f.nme\0\0\0\0\0\0\0\0REST", 17));
  EXPECT_EQ(size, 0);
}

// One failing search: the name becomes the test's suffix, and the pattern gets its closing zero in
// the test body.
struct FindCodeCase {
  const char* name;
  const char* pattern;
  std::int16_t mode;
  std::int16_t expected;
  friend void PrintTo(const FindCodeCase& c, std::ostream* out) { *out << c.name; }
};

class FindCodeTest : public FileServicesTest, public ::testing::WithParamInterface<FindCodeCase> {};

TEST_P(FindCodeTest, FailuresLeaveTheResultsAlone) {
  dir.Write("only.nme", "x");
  // The pipe exists under the name that the Fifo case looks for, so its 258 means that a match
  // which is no regular file counts as not found.
  ASSERT_EQ(mkfifo((dir.Path() / "pipe.nme").c_str(), 0666), 0);
  std::int16_t attribute = 32;
  std::string time = "  :  :  ", date = "  /  /  ", found(13, ' ');
  std::int32_t size = 0;
  // Mode 2 continues an earlier search, so a mode 1 search must first use up the single match.
  // That search fills the variables, which is why they are all reset before the call under test.
  if (GetParam().mode == 2)
    files.FindEntry(attribute, time, date, size, "ONLY.NME\0", found, As<channels::FindMode>(1), ECode);
  attribute = 32;
  time = "  :  :  ";
  date = "  /  /  ";
  found.assign(13, ' ');
  size = 0;
  files.FindEntry(attribute, time, date, size, std::string(GetParam().pattern) + '\0', found,
                  As<channels::FindMode>(GetParam().mode), ECode);
  EXPECT_EQ(ECode, GetParam().expected);
  EXPECT_EQ(attribute, 32);
  EXPECT_EQ(time, "  :  :  ");
  EXPECT_EQ(date, "  /  /  ");
  EXPECT_EQ(found, std::string(13, ' '));
  EXPECT_EQ(size, 0);
}

// A missing file gives 258 but a missing directory 259, a continued search with nothing left gives
// 274, and modes other than 1 and 2 give -1.
INSTANTIATE_TEST_SUITE_P(Cases, FindCodeTest,
                         ::testing::Values(FindCodeCase{"Missing", "NONE.NME", 1, 258},
                                           FindCodeCase{"MissingDirectory", "NODIR\\ONLY.NME", 1, 259},
                                           FindCodeCase{"Fifo", "PIPE.NME", 1, 258},
                                           FindCodeCase{"NextAfterTheLast", "", 2, 274},
                                           FindCodeCase{"ModeZero", "ONLY.NME", 0, -1},
                                           FindCodeCase{"ModeThree", "ONLY.NME", 3, -1}),
                         [](const auto& param) { return std::string(param.param.name); });

// Root passes the kernel's permission check even without a write bit, so the refusal has to come
// from looking at the file's mode, not from the host's open failing.
TEST_F(FileServicesTest, ReadOnlyFileIsRefusedForWritingEvenToRoot) {
  dir.Write("locked.nme", "x");
  std::filesystem::permissions(dir.Path() / "locked.nme", std::filesystem::perms::owner_read);
  std::int16_t handle = 42;
  files.FileOpenClose(As<channels::OpenMode>(2), "LOCKED.NME\0", As<channels::Access>(2), channels::kNoAttribute,
                      handle, ECode);
  EXPECT_EQ(ECode, 261);
  EXPECT_EQ(handle, 42);
  files.FileOpenClose(As<channels::OpenMode>(2), "LOCKED.NME\0", As<channels::Access>(0x0100), channels::kNoAttribute,
                      handle, ECode);  // only the low byte is the access code
  EXPECT_EQ(ECode, 0);
  // The first successful open gets 5, so the refused one before it used up no handle number. The
  // single open descriptor shows that it left none behind either.
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(host.OpenDescriptors(), 1u);
}

// The four refusals run before any success, and the handle is first checked after the fifth call,
// where 5 shows that none of them took a number.
TEST_F(FileServicesTest, OpenAndCloseCodes) {
  dir.Write("f.nme", "x");
  ASSERT_EQ(mkfifo((dir.Path() / "pipe.nme").c_str(), 0666), 0);
  std::int16_t handle = 42;
  files.FileOpenClose(As<channels::OpenMode>(5), "F.NME\0", As<channels::Access>(2), channels::kNoAttribute, handle,
                      ECode);
  EXPECT_EQ(ECode, 1);
  files.FileOpenClose(As<channels::OpenMode>(2), "F.NME\0", As<channels::Access>(3), channels::kNoAttribute, handle,
                      ECode);
  EXPECT_EQ(ECode, 268);
  files.FileOpenClose(As<channels::OpenMode>(2), "PIPE.NME\0", As<channels::Access>(2), channels::kNoAttribute, handle,
                      ECode);
  EXPECT_EQ(ECode, 261);
  files.FileOpenClose(As<channels::OpenMode>(2), "NOPE.NME\0", As<channels::Access>(2), channels::kNoAttribute, handle,
                      ECode);
  EXPECT_EQ(ECode, 258);
  // The name ends at its zero character.
  files.FileOpenClose(As<channels::OpenMode>(0), std::string("F.NME\0GARBAGE", 13), As<channels::Access>(2),
                      channels::kNoAttribute, handle, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(handle, 5);

  // An empty name closes, whatever the mode; the handle variable keeps its value.
  files.FileOpenClose(As<channels::OpenMode>(9), "", As<channels::Access>(2), channels::kNoAttribute, handle, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(host.OpenDescriptors(), 0u);
  // The variable still holds 5, but nothing is open under it. The same condition is 262 through
  // FileOpenClose and 6 through CloseHandle, which has its own codes.
  EXPECT_EQ(Close(handle), 262);
  std::int16_t result = -1;
  files.CloseHandle(handle, result);
  EXPECT_EQ(result, 6);
}

// Position 0 means the current pointer, not the start of the file; only FileSizeRewind goes back
// there. Other positions are byte offsets: the file is three records of 11 and a tail of 4, so 33
// reads the tail. Reading at or past the end gives an empty text with code 0.
TEST_F(FileServicesTest, PositionZeroTransfersWhereThePointerStands) {
  dir.Write("rec.nme",
            "0123456789A"
            "bcdefghijkl"
            "mnopqrstuvw"
            "WXYZ");
  const std::int16_t handle = Open("REC.NME");
  std::int32_t size = -1;
  files.FileSizeRewind(handle, size, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(size, 37);
  EXPECT_EQ(Read(handle, 0), "0123456789A");
  EXPECT_EQ(Read(handle, 0), "bcdefghijkl");
  EXPECT_EQ(Read(handle, 11), "bcdefghijkl");
  EXPECT_EQ(Read(handle, 33), "WXYZ");
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(Read(handle, 0), "");
  EXPECT_EQ(Read(handle, 1100), "");
  EXPECT_EQ(ECode, 0);

  // A mode it does not know moves nothing, not even the pointer: only 0 and 1 read and write.
  files.FileSizeRewind(handle, size, ECode);
  std::int16_t count = 11;
  for (const std::int16_t mode : {std::int16_t{2}, std::int16_t{10}, std::int16_t{11}}) {
    EXPECT_EQ(Transfer(handle, mode, 22, std::string(11, '-'), count), "-----------") << mode;
    EXPECT_EQ(ECode, 3) << mode;
    EXPECT_EQ(count, 11) << mode;
  }
  // The refused calls asked for position 22. Getting the first record here proves that the pointer
  // stayed at the start.
  EXPECT_EQ(Read(handle, 0), "0123456789A");

  count = 11;
  // The read just before left the pointer at 11, so position 0 overwrites the second record and
  // the file stays 37 bytes long.
  Transfer(handle, 1, 0, std::string("NEWRECORD\0\0", 11), count);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(Close(handle), 0);
  EXPECT_EQ(dir.Read("rec.nme"), std::string("0123456789A"
                                             "NEWRECORD\0\0"
                                             "mnopqrstuvw"
                                             "WXYZ",
                                             37));
}

TEST_F(FileServicesTest, EmptyFileAndRecordsBeyondTheEnd) {
  dir.Write("e.nme", "");
  const std::int16_t handle = Open("E.NME");
  std::int32_t size = -1;
  files.FileSizeRewind(handle, size, ECode);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(size, 0);
  std::int16_t count = 11;
  Transfer(handle, 1, 132, std::string("CHANNEL12\0\0", 11), count);
  EXPECT_EQ(ECode, 0);
  files.FileSizeRewind(handle, size, ECode);
  // The write starts at 132 in an empty file and ends at 132 + 11 = 143, so a record beyond the
  // end extends the file instead of failing.
  EXPECT_EQ(size, 143);
  EXPECT_EQ(Read(handle, 132), std::string("CHANNEL12\0\0", 11));
}

TEST_F(FileServicesTest, FailuresComeBackAsCodesAndKeepTheCount) {
  dir.Write("f.nme", std::string(37, 'x'));
  const std::int16_t handle = Open("F.NME");
  std::int16_t count = 11;
  // The first host write takes only 5 of the 11 bytes and the second finds the disk full. That is
  // reported as code 0 with count 0, so a caller must compare the count to notice it.
  host.Short(HostCall::Write, 1, 5);
  host.Fail(HostCall::Write, 2, ENOSPC);
  Transfer(handle, 1, 0, "ABCDEFGHIJK", count);
  EXPECT_EQ(ECode, 0);
  EXPECT_EQ(count, 0) << "the part that went in was taken out again";
  EXPECT_EQ(dir.Read("f.nme"), std::string(37, 'x'));

  struct {
    HostCall call;
    std::int16_t mode;
    std::int16_t code;
  } const faults[] = {{HostCall::Read, 0, 11}, {HostCall::Write, 1, 10}};
  for (const auto& fault : faults) {
    // Faults are set by call number, so one more than the calls made so far hits the next one.
    // Unlike the full disk, an I/O error gives a code and leaves the count at 11.
    host.Fail(fault.call, host.Calls(fault.call) + 1, EIO);
    count = 11;
    Transfer(handle, fault.mode, 11, std::string(11, 'y'), count);
    EXPECT_EQ(ECode, fault.code);
    EXPECT_EQ(count, 11);
  }
  host.Fail(HostCall::Seek, host.Calls(HostCall::Seek) + 1, EIO);
  std::int32_t size = -1;
  files.FileSizeRewind(handle, size, ECode);
  EXPECT_EQ(ECode, 12);
  EXPECT_EQ(size, -1);

  // A failed flush is a code, and the handle is gone all the same.
  host.Fail(HostCall::Sync, 1, EIO);
  // The fault is set on the first sync, so nothing earlier in this test may flush.
  EXPECT_EQ(Close(handle), 10);
  // Only the code matters here; the returned text is ignored.
  Read(handle, 0);
  EXPECT_EQ(ECode, 262);
  std::int16_t result = -1;
  files.CloseHandle(handle, result);
  EXPECT_EQ(result, 6);
}

}  // namespace
}  // namespace tolvex::testing
