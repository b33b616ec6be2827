// The host's reservation of room before a write: asked for only where a write could stop half-way for want
// of space, that is across a page boundary over bytes not yet on disk. A write within one page takes all
// its bytes or none (a full ext2, ext4 or tmpfs refuses it whole), so it needs no reservation. And the
// host's lock: taken through the kernel's queue within a deadline, and its holder told.
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// A file of our own, open for reading and writing through the real host, as the programs open one to write.
class HostLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(mine, 0); }
  void TearDown() override { host.Close(mine); }
  TempDir dir;
  const std::string path = dir.Write("f", "x");
  platform::PosixFileSystem host;
  const int mine = host.Open(path, platform::HostAccess::ReadWrite);
};

// The host's lock is flock(2)'s: two open files of the file shut each other out, as two programs do, and a
// lock that another process holds makes the wait run out; but a lock held on an open file the program
// inherited (`flock FILE command` runs the command under the lock) counts as the program's own.
TEST_F(HostLockTest, TakesTheLockItRunsUnderAndWaitsForAnyOther) {
  {
    const LockHolder other(path);
    ASSERT_TRUE(other.Holds());
    EXPECT_EQ(host.Lock(mine, {50}), -EWOULDBLOCK);
  }

  // The starter's open file, inherited, holds the lock.
  const int starters = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(starters, LOCK_EX), 0);
  EXPECT_EQ(host.Lock(mine, {0}), 0);
  close(starters);

  // A shared lock the starter holds is the starter's, for readers: it is neither taken over nor made
  // exclusive through the starter's open file, which keeps it as it was.
  host.Unlock(mine);
  const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(reader, LOCK_SH), 0);
  EXPECT_EQ(host.Lock(mine, {0}), -EWOULDBLOCK);
  const int anotherReader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(flock(anotherReader, LOCK_SH | LOCK_NB), 0);
  close(anotherReader);
  close(reader);
}

// The wait is one in the kernel's queue: a holder that lets go only to a process waiting there (as two
// holders passing the lock on do to one that merely tries now and then) lets us have it.
TEST_F(HostLockTest, WaitsInTheKernelsQueue) {
  LockHolder other(path, LockHolder::LetGo::WhenWaitedFor);
  ASSERT_TRUE(other.Holds());
  EXPECT_EQ(host.Lock(mine, {5000}), 0) << "never waited in the queue, where the holder would have seen us";
  // Ours, on our open file: another open file of the file is shut out, also once the holder has gone.
  other.AwaitLettingGo();
  const int another = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(flock(another, LOCK_EX | LOCK_NB), -1);
  close(another);
}

// A wait that runs out leaves nothing behind in the queue, so that the lock, once the holder lets go, is
// nobody's: not ours taken late, not a waiter's that stayed.
TEST_F(HostLockTest, AWaitThatRunsOutLeavesNothingWaiting) {
  {
    const LockHolder other(path);
    ASSERT_TRUE(other.Holds());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(host.Lock(mine, {200}), -EWOULDBLOCK);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200)) << "gave up early";
    EXPECT_FALSE(SomeoneWaitsForLock(path)) << "a waiter stayed in the queue";
  }
  const int another = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(flock(another, LOCK_EX | LOCK_NB), 0) << "the lock was taken after the wait ran out";
  close(another);
}

// While it waits it looks up every so often, with how long it has waited; what it calls then may end the
// wait, by throwing, and nothing is left waiting in the queue.
TEST_F(HostLockTest, LooksUpWhileItWaitsAndStopsWhenTold) {
  const LockHolder other(path);
  ASSERT_TRUE(other.Holds());
  struct Stop {};
  std::vector<int> looks;
  const auto look = [&](int waited) {
    looks.push_back(waited);
    if (waited >= 300) throw Stop{};
  };
  EXPECT_THROW(host.Lock(mine, {10'000, look}), Stop);
  ASSERT_GE(looks.size(), 2u);
  EXPECT_TRUE(std::is_sorted(looks.begin(), looks.end()));
  EXPECT_LT(looks.front(), 300) << "looked up only late";
  EXPECT_FALSE(SomeoneWaitsForLock(path)) << "a waiter stayed in the queue";
}

// Where no helper child can be made (the user's processes at their limit), the lock is tried again and
// again instead, and the wait still looks up while it lasts: else no signal would end it, and nme would
// never say whom it waits for.
TEST_F(HostLockTest, WithoutAHelperChildItStillLooksUpWhileItWaits) {
  const LockHolder other(path);
  ASSERT_TRUE(other.Holds());
  struct Stop {};
  int looks = 0;
  const platform::LockWait wait{2'000, [&looks](int) {
                                  if (++looks == 2) throw Stop{};
                                }};
  EXPECT_EXIT(
      {
        // A user other than the superuser, whom the limit does not bind, and no process more for it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
        const rlimit none{};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(3);
        if (const pid_t child = fork(); child >= 0) {
          if (child == 0) _exit(0);
          std::_Exit(4);
        }
        try {
          host.Lock(mine, wait);
        } catch (const Stop&) {
          std::_Exit(0);
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "")
      << "1: the wait without a helper never looked up; 2 to 4: no limit kept the helper from being made";
}

// Who holds the lock, for the messages: the holder's process and command line, from /proc/locks; nobody
// when it is free.
TEST_F(HostLockTest, TellsWhoHoldsTheLock) {
  EXPECT_EQ(host.WhoHoldsLock(mine).kind, platform::HostLockHolder::Kind::Nobody);
  {
    const LockHolder other(path);
    ASSERT_TRUE(other.Holds());
    const platform::HostLockHolder holder = host.WhoHoldsLock(mine);
    EXPECT_EQ(holder.kind, platform::HostLockHolder::Kind::Process);
    EXPECT_EQ(holder.pid, other.Pid());
    EXPECT_FALSE(holder.starter);
    // The holder is a copy of this test, so its command line is ours.
    std::ifstream own("/proc/self/cmdline");
    std::string command((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    std::replace(command.begin(), command.end(), '\0', ' ');
    while (!command.empty() && command.back() == ' ') command.pop_back();
    EXPECT_EQ(holder.command, command);
  }
}

TEST(ProcLocksTest, ReadsTheHolderFromTheKernelsList) {
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 11 fe:00:77 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 22 fe:01:77 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 33 fe:00:770 0 EOF\n"
      "4: FLOCK  ADVISORY  READ  44 fe:00:77 0 EOF\n"
      "4: -> FLOCK  ADVISORY  WRITE 55 fe:00:77 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 66 103:1a:77 0 EOF\n";
  EXPECT_EQ(platform::FlockHolderIn(locks, 0xfe, 0, 77), 44);  // not the other lock kinds, devices, inodes
  EXPECT_EQ(platform::FlockHolderIn(locks, 0x103, 0x1a, 77), 66);
  EXPECT_EQ(platform::FlockHolderIn(locks, 0xfe, 0, 78), std::nullopt);
  EXPECT_EQ(platform::FlockHolderIn("4: -> FLOCK  ADVISORY  WRITE 55 fe:00:77 0 EOF\n", 0xfe, 0, 77), std::nullopt)
      << "a waiter is no holder";
  EXPECT_EQ(platform::FlockHolderIn("", 0xfe, 0, 77), std::nullopt);
}

// Without /proc, whether the lock is held through a file the program was started with can be guessed only
// from whether it has another open file of the same file.
TEST_F(HostLockTest, FindsAnotherOpenFileOfTheSameFileWithoutProc) {
  EXPECT_FALSE(platform::AnotherDescriptorOf(mine));
  const int elsewhere = open(dir.Write("g", "x").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(platform::AnotherDescriptorOf(mine));
  const int inherited = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_TRUE(platform::AnotherDescriptorOf(mine));
  close(inherited);
  close(elsewhere);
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
