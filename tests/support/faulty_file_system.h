#pragma once
// The real host file system with faults on demand: the n-th call of a kind (counted from 1 since the
// object was made) fails with an errno, or moves fewer bytes than asked. Every other call goes through.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/forwarding_files.h"
#include "platform/host/host_files.h"

namespace tolvex::testing {

// A positioned read or write counts as a read or a write, creating a file as an open.
enum class HostCall { Open, Read, Write, Seek, Sync, Close, Reserve, Truncate, Lock, Rename };

class FaultyFileSystem final : public platform::ForwardingFileSystem {
 public:
  FaultyFileSystem();  // over its own PosixFileSystem
  explicit FaultyFileSystem(platform::HostFileSystem& inner);

  // The n-th call of `kind` fails with `error`; with `fromThenOn` every later call of that kind too.
  // A failing close still closes the descriptor, as the host does.
  void Fail(HostCall kind, int nth, int error, bool fromThenOn = false);
  // The n-th read or write moves at most `count` bytes.
  void Short(HostCall kind, int nth, std::size_t count);
  // How many calls of `kind` were made so far.
  int Calls(HostCall kind) const;
  // How many descriptors that opens and creates gave are not closed yet.
  std::size_t OpenDescriptors() const { return open_.size(); }
  // How many times a directory was listed, and a path looked at by itself.
  int Listings() const { return listings_; }
  int PathStats(const std::string& path) const {
    const auto found = pathStats_.find(path);
    return found == pathStats_.end() ? 0 : found->second;
  }

  // A file system that cannot reserve room before a write (ext2 and others): every Reserve answers
  // EOPNOTSUPP, so a full disk can stop a write part of the way in.
  void WithoutRoomReservation() { reservesRoom_ = false; }

  // Every counted call in order, with its descriptor (for an open, the one it gave; -1 when it failed).
  struct Event {
    HostCall kind;
    int fd;
  };
  const std::vector<Event>& Events() const { return events_; }
  // Called before every counted call: what a test does there happens while the program makes that call.
  std::function<void(HostCall)> beforeCall;

  int Open(const std::string& path, platform::HostAccess access) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override;
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
  int Truncate(int fd, off_t length) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int Sync(int fd) override;
  int Reserve(int fd, off_t offset, std::size_t count) override;
  int Create(const std::string& path, unsigned permissions) override;
  int Lock(int fd, const platform::LockWait& wait) override;
  int Rename(const std::string& from, const std::string& to) override;
  int PathStat(const std::string& path, platform::HostStat& out) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  // The host's clock, moved on by `clockAhead` nanoseconds: what was made just now looks older.
  std::int64_t NowNanoseconds() override { return Inner().NowNanoseconds() + clockAhead; }
  std::int64_t clockAhead = 0;
  // Added to every change time a path's status reports: a test that changes a directory behind the
  // host's back moves it on, as time stamps finer than the test's pace would.
  std::int64_t changeTimeAhead = 0;
  // Called with every path's status the host reports, which it may change: what another file system
  // mounted over the name, or another program, would make the name show.
  std::function<void(const std::string& path, platform::HostStat&)> afterPathStat;

 private:
  struct Fault {
    HostCall kind;
    int nth;
    int error;  // 0: a short count
    bool fromThenOn;
    std::size_t count;
  };
  // Counts the call and gives the fault that applies to it, if any.
  std::optional<Fault> Next(HostCall kind, int fd);

  platform::PosixFileSystem own_;
  std::vector<Fault> faults_;
  std::map<HostCall, int> calls_;
  std::vector<Event> events_;
  std::set<int> open_;
  int listings_ = 0;
  std::map<std::string, int> pathStats_;
  bool reservesRoom_ = true;
};

}  // namespace tolvex::testing
