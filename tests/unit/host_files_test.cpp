// The host's reservation of room before a write: asked for only where a write could stop half-way for want
// of space, that is across a page boundary over bytes not yet on disk. A write within one page takes all
// its bytes or none (a full ext2, ext4 or tmpfs refuses it whole), so it needs no reservation. And the
// host's lock.
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace tolvex::testing {
namespace {

class ReserveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = open(dir_.Write("f", "").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    // 64 KB without any byte on disk, then a written page at 32 KB.
    ASSERT_EQ(ftruncate(fd_, 65536), 0);
    const std::string page(4096, 'x');
    ASSERT_EQ(pwrite(fd_, page.data(), page.size(), 32768), 4096);
    ASSERT_EQ(fsync(fd_), 0);
    // Where the host cannot reserve or keeps no holes, there is nothing to look at.
    if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, 65536 + 4090, 11) != 0) GTEST_SKIP() << "no fallocate here";
    ASSERT_EQ(ftruncate(fd_, 65536), 0);
    if (Blocks() > 4096 / 512 * 2) GTEST_SKIP() << "no holes here";
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }
  long long Blocks() {
    struct stat st {};
    fstat(fd_, &st);
    return static_cast<long long>(st.st_blocks);
  }
  // Whether reserving `count` bytes at `offset` took up room on the disk.
  bool Reserved(off_t offset, std::size_t count) {
    const long long before = Blocks();
    EXPECT_EQ(host_.Reserve(fd_, offset, count), 0);
    struct stat st {};
    fstat(fd_, &st);
    EXPECT_EQ(st.st_size, 65536) << "a reservation never changes the size";
    return Blocks() > before;
  }

  TempDir dir_;
  platform::PosixFileSystem host_;
  int fd_ = -1;
};

TEST_F(ReserveTest, OnlyWhereAWriteCouldStopHalfWay) {
  EXPECT_FALSE(Reserved(100, 11)) << "within a page, in a hole";
  EXPECT_FALSE(Reserved(65536 + 100, 11)) << "within a page, beyond the end";
  EXPECT_FALSE(Reserved(32768 + 4090, 0)) << "nothing to write";
  EXPECT_FALSE(Reserved(32768 + 100, 3000)) << "across blocks, within the written page";
  EXPECT_TRUE(Reserved(4096 + 4090, 11)) << "across pages, in a hole";
  EXPECT_TRUE(Reserved(32768 + 4090, 11)) << "across pages, out of the written page into a hole";
  EXPECT_TRUE(Reserved(65536 + 8190, 11)) << "across pages, beyond the end";
  EXPECT_FALSE(Reserved(4096 + 4090, 11)) << "across pages, where the room is taken already";
}

}  // namespace
}  // namespace tolvex::testing

namespace tolvex::testing {
namespace {

// The host's lock is flock(2)'s: two open files of the file shut each other out, as two programs do, and a
// lock that another process holds makes the wait run out; but a lock held on an open file the program
// inherited (`flock FILE command` runs the command under the lock) counts as the program's own.
TEST(HostLockTest, TakesTheLockItRunsUnderAndWaitsForAnyOther) {
  TempDir dir;
  const std::string path = dir.Write("f", "x");
  platform::PosixFileSystem host;
  const int mine = host.Open(path, platform::HostAccess::ReadWrite);
  ASSERT_GE(mine, 0);

  {
    const LockHolder other(path);
    ASSERT_TRUE(other.Holds());
    EXPECT_EQ(host.Lock(mine, 50), -EWOULDBLOCK);
  }

  // The starter's open file, inherited, holds the lock.
  const int starters = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(starters, LOCK_EX), 0);
  EXPECT_EQ(host.Lock(mine, 0), 0);
  close(starters);

  // A shared lock the starter holds is the starter's, for readers: it is neither taken over nor made
  // exclusive through the starter's open file, which keeps it as it was.
  host.Unlock(mine);
  const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(reader, LOCK_SH), 0);
  EXPECT_EQ(host.Lock(mine, 0), -EWOULDBLOCK);
  const int anotherReader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(flock(anotherReader, LOCK_SH | LOCK_NB), 0);
  close(anotherReader);
  close(reader);
  host.Close(mine);
}

}  // namespace
}  // namespace tolvex::testing

namespace tolvex::testing {
namespace {

// Whether this process has the file open.
bool OpenHere(const std::filesystem::path& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  return false;
}

// Whether a thread of this process waits in the kernel now (state S in its stat line).
bool Waits(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto name = line.rfind(')');
  return name != std::string::npos && line.compare(name, 3, ") S") == 0;
}

// A FIFO opened to be read before any writer has come reads as what the writer sends, never as empty. The
// writer comes only once the reader has the FIFO open and waits on it.
TEST(HostFifoTest, AFifoWithoutAWriterYetIsWaitedFor) {
  TempDir dir;
  const std::filesystem::path path = dir.Path() / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const pid_t reader = gettid();
  std::atomic<bool> read{false};
  std::thread writer([&] {
    while (!read && !(OpenHere(path) && Waits(reader))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (read) return;  // the reader did not wait
    const int fd = open(path.c_str(), O_WRONLY);
    EXPECT_EQ(write(fd, "abc", 3), 3);
    close(fd);
  });
  platform::PosixFileSystem host;
  const int fd = host.Open(path, platform::HostAccess::Read);
  std::string got;
  char buffer[16];
  for (ssize_t n; fd >= 0 && (n = host.Read(fd, buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  read = true;
  writer.join();
  ASSERT_GE(fd, 0);
  host.Close(fd);
  EXPECT_EQ(got, "abc") << "the FIFO read as empty before its writer came";
}

// A program started with `2>&-` gets /dev/null there, so that the next file it opens does not become its
// standard error. In a child, which may close its own streams.
TEST(StandardStreamsTest, AMissingOneIsOpenedOnDevNull) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(1);
    close(2);
    platform::OpenMissingStandardStreams();
    struct stat null {
    }, out{}, err{};
    const bool ok = stat("/dev/null", &null) == 0 && fstat(1, &out) == 0 && fstat(2, &err) == 0 &&
                    out.st_rdev == null.st_rdev && err.st_rdev == null.st_rdev && open("/dev/null", O_RDONLY) > 2;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace tolvex::testing
