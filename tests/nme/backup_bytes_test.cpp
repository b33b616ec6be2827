// --backup copies the file as it is, byte for byte and to its last byte, however the file ends: in zero
// bytes that were written, in a hole, in a piece of a record, or in a single byte after nothing but zeros.
// The backup leaves zeros as holes, so its length is set apart from its data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nme_fixture.h"

namespace tolvex::testing {
namespace {

// A stretch of the file: bytes written at an offset. What no piece covers up to the file's length is a hole.
struct Piece {
  std::size_t at;
  std::string bytes;
};

struct BackupCase {
  const char* name;
  std::size_t length;
  std::vector<Piece> pieces;
  friend void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.name; }
};

// The copy reads 64 KiB at a time: some files end just past or just at a read's end.
constexpr std::size_t kRead = 64 * 1024;

const std::string kRecords = ChannelFile(5, {"", "GENERAL", "SYSOPS"});

const BackupCase kCases[] = {
    {"RecordsThenWrittenZeroBytes", kRecords.size() + 2 * kRead, {{0, kRecords + std::string(2 * kRead, '\0')}}},
    {"RecordsThenAHole", 3 * kRead, {{0, kRecords}}},
    {"RecordsThenAPieceOfZeroBytes", kRecords.size() + 5, {{0, kRecords + std::string(5, '\0')}}},
    {"NothingButWrittenZeroBytes", 2 * kRead + 7, {{0, std::string(2 * kRead + 7, '\0')}}},
    {"NothingButAHole", 2 * kRead + 7, {}},
    {"OneByteNotZero", 1, {{0, "X"}}},
    {"ZerosThenItsOnlyOtherByte", 12, {{0, std::string(11, '\0') + "X"}}},
    {"WrittenZerosThenItsOnlyOtherBytePastARead", kRead + 1, {{0, std::string(kRead, '\0') + "X"}}},
    {"WrittenZerosThenItsOnlyOtherByteAtAReadsEnd", kRead, {{0, std::string(kRead - 1, '\0') + "X"}}},
    {"AHoleThenItsOnlyOtherByte", 3 * kRead + 1, {{3 * kRead, "X"}}},
};

class BackupBytesTest : public NmeTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(BackupBytesTest, IsTheFileByteForByteLengthIncluded) {
  const BackupCase& c = GetParam();
  std::string image(c.length, '\0');
  const std::string path = Put("CHANNELS.NME", "");
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(c.length)), 0);
    for (const Piece& piece : c.pieces) {
      ASSERT_EQ(pwrite(fd, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.at)),
                static_cast<ssize_t>(piece.bytes.size()));
      image.replace(piece.at, piece.bytes.size(), piece.bytes);
    }
    close(fd);
  }
  ASSERT_EQ(Bytes("CHANNELS.NME"), image);

  const NmeRun run = Run({"set", "--backup", "CHANNELS.NME", "2", "JAZZ"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string backup = Bytes("CHANNELS.NME.BAK");
  EXPECT_EQ(backup.size(), image.size()) << "the backup's length";
  const auto differ = std::mismatch(backup.begin(), backup.end(), image.begin(), image.end());
  EXPECT_TRUE(differ.first == backup.end() && differ.second == image.end())
      << "the backup differs from the file from byte " << differ.first - backup.begin();
}

INSTANTIATE_TEST_SUITE_P(Files, BackupBytesTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvex::testing
