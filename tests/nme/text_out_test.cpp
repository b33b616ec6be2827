// nme's output to a host descriptor: kept back in large pieces, or passed on whole when a piece is large
// itself, and in either case every byte in its order; the host's refusal is told by its reason.
#include "nme/text_out.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tolvex::testing {
namespace {

TEST(HostOut, EveryByteArrivesInItsOrderWhateverThePieces) {
  TempDir dir;
  const std::string path = dir.Write("OUT", "");
  FaultyFileSystem host;
  host.Short(HostCall::Write, 2, 1000);  // a write that takes part of a piece: the rest follows
  std::string expected;
  {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    nme::HostOut out(host, fd);
    for (const std::size_t size : {std::size_t{5}, std::size_t{100'000}, std::size_t{1}, std::size_t{40'000},
                                   std::size_t{70'000}, std::size_t{3}}) {
      const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      out << std::string_view(piece) << 42 << '\n';
      expected += piece + "42\n";
    }
    EXPECT_EQ(out.Flush(), 0);
    close(fd);
  }
  EXPECT_EQ(dir.Read("OUT"), expected);
  EXPECT_LE(host.Calls(HostCall::Write), 9);  // in large pieces, not a write a line
}

TEST(HostOut, ARefusedWriteIsToldByItsReason) {
  FaultyFileSystem host;
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  nme::HostOut out(host, fd);
  out << "a line\n";
  EXPECT_EQ(out.Flush(), ENOSPC);
  out << "another\n";
  EXPECT_EQ(out.Flush(), ENOSPC);  // and it stays refused
  close(fd);
}

}  // namespace
}  // namespace tolvex::testing
