#pragma once
// The host's files with the run's signals looked at before each read of a whole buffer, so that a long
// load (a huge file read many KB at a time) ends at once on a termination signal, which arrives as
// HostTermination out of the read. Nothing else is watched: the update, which writes records and reads
// back the few bytes each write replaces, is never cut.
#include <functional>

#include "platform/pc/host_files.h"

namespace tolvex::platform {

class WatchedFiles final : public HostFileSystem {
 public:
  // `check` acts on the signals that have arrived; it may throw HostTermination.
  WatchedFiles(HostFileSystem& host, std::function<void()> check) : host_(host), check_(std::move(check)) {}

  int Open(const std::string& path, HostAccess access) override { return host_.Open(path, access); }
  int Close(int fd) override { return host_.Close(fd); }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    check_();
    return host_.Read(fd, buffer, count);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override { return host_.Write(fd, buffer, count); }
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    if (count >= kBufferFill) check_();
    return host_.ReadAt(fd, buffer, count, offset);
  }
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return host_.WriteAt(fd, buffer, count, offset);
  }
  int Truncate(int fd, off_t length) override { return host_.Truncate(fd, length); }
  off_t Seek(int fd, off_t offset, int whence) override { return host_.Seek(fd, offset, whence); }
  int Sync(int fd) override { return host_.Sync(fd); }
  int Reserve(int fd, off_t offset, std::size_t count) override { return host_.Reserve(fd, offset, count); }
  int Create(const std::string& path, unsigned permissions) override { return host_.Create(path, permissions); }
  int SetTimes(int fd, const HostTime& accessed, const HostTime& modified) override {
    return host_.SetTimes(fd, accessed, modified);
  }
  int Remove(const std::string& path) override { return host_.Remove(path); }
  int FileStat(int fd, HostStat& out) override { return host_.FileStat(fd, out); }
  int PathStat(const std::string& path, HostStat& out) override { return host_.PathStat(path, out); }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    return host_.ListDirectory(path, names);
  }
  HostLocalTime LocalTime(std::int64_t secondsSinceEpoch) override { return host_.LocalTime(secondsSinceEpoch); }
  std::string CurrentDirectory() override { return host_.CurrentDirectory(); }
  std::int64_t NowNanoseconds() override { return host_.NowNanoseconds(); }

 private:
  // What a buffer fill asks for at the least; a record's read-back is 11 bytes.
  static constexpr std::size_t kBufferFill = 4096;
  HostFileSystem& host_;
  std::function<void()> check_;
};

}  // namespace tolvex::platform
