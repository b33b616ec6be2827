/*
 * Forwards file calls to another file system, counting them by kind, and lets a test make a chosen
 * call fail or move fewer bytes. Fail and Short queue entries in faults_; a counted override asks
 * Next, which logs the call and looks for a matching entry, and the override then returns the
 * negated errno or goes on to Inner(). Counts run from construction, so a fault has to be queued
 * before the call it targets. PathStat and ListDirectory keep their own tallies and take no
 * faults.
 */
#include "support/faulty_file_system.h"

#include <algorithm>
#include <cerrno>

namespace tolvex::testing {

// own_ is constructed after the base, so the base constructor may only bind the reference here,
// not use the object.
FaultyFileSystem::FaultyFileSystem() : ForwardingFileSystem(own_) {}
FaultyFileSystem::FaultyFileSystem(platform::HostFileSystem& inner) : ForwardingFileSystem(inner) {}

void FaultyFileSystem::Fail(HostCall kind, int nth, int error, bool fromThenOn) {
  faults_.push_back({kind, nth, error, fromThenOn, 0});
}

void FaultyFileSystem::Short(HostCall kind, int nth, std::size_t count) {
  // Error 0 marks the entry as a short count, so calls that move no bytes go through in spite of
  // it.
  faults_.push_back({kind, nth, 0, false, count});
}

int FaultyFileSystem::Calls(HostCall kind) const {
  const auto found = calls_.find(kind);
  return found == calls_.end() ? 0 : found->second;
}

std::optional<FaultyFileSystem::Fault> FaultyFileSystem::Next(HostCall kind, int fd) {
  // The hook runs before the count goes up, so Calls(kind) read inside it leaves out the call
  // being made.
  if (beforeCall) beforeCall(kind);
  events_.push_back({kind, fd});
  const int call = ++calls_[kind];
  // The first queued match wins. After Fail(HostCall::Write, 3, ENOSPC, true), writes 1 and 2
  // pass, and 3, 4 and later ones fail.
  const auto found = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
    return f.kind == kind && (f.nth == call || (f.fromThenOn && call > f.nth));
  });
  if (found == faults_.end()) return std::nullopt;
  return *found;
}

int FaultyFileSystem::Open(const std::string& path, platform::HostAccess access) {
  if (const auto fault = Next(HostCall::Open, -1); fault && fault->error != 0) return -fault->error;
  const int fd = Inner().Open(path, access);
  // Next logged this event with -1, the descriptor being unknown then; it is filled in while that
  // event is still the last.
  events_.back().fd = fd < 0 ? -1 : fd;
  if (fd >= 0) open_.insert(fd);
  return fd;
}

int FaultyFileSystem::Close(int fd) {
  const auto fault = Next(HostCall::Close, fd);
  const int closed = Inner().Close(fd);
  open_.erase(fd);  // closed whatever the close reports
  return fault && fault->error != 0 ? -fault->error : closed;
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, std::size_t count) {
  const auto fault = Next(HostCall::Read, fd);
  if (fault && fault->error != 0) return -fault->error;
  // With a short count of 10, a request for 4096 bytes is passed on as 10, and one for 4 stays 4.
  return Inner().Read(fd, buffer, fault ? std::min(count, fault->count) : count);
}

ssize_t FaultyFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  const auto fault = Next(HostCall::Write, fd);
  if (fault && fault->error != 0) return -fault->error;
  return Inner().Write(fd, buffer, fault ? std::min(count, fault->count) : count);
}

ssize_t FaultyFileSystem::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  const auto fault = Next(HostCall::Read, fd);
  if (fault && fault->error != 0) return -fault->error;
  return Inner().ReadAt(fd, buffer, fault ? std::min(count, fault->count) : count, offset);
}

ssize_t FaultyFileSystem::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  const auto fault = Next(HostCall::Write, fd);
  if (fault && fault->error != 0) return -fault->error;
  return Inner().WriteAt(fd, buffer, fault ? std::min(count, fault->count) : count, offset);
}

int FaultyFileSystem::Truncate(int fd, off_t length) {
  if (const auto fault = Next(HostCall::Truncate, fd); fault && fault->error != 0) return -fault->error;
  return Inner().Truncate(fd, length);
}

off_t FaultyFileSystem::Seek(int fd, off_t offset, int whence) {
  if (const auto fault = Next(HostCall::Seek, fd); fault && fault->error != 0) return -fault->error;
  return Inner().Seek(fd, offset, whence);
}

int FaultyFileSystem::Reserve(int fd, off_t offset, std::size_t count) {
  if (const auto fault = Next(HostCall::Reserve, fd); fault && fault->error != 0) return -fault->error;
  // Tested after Next, so a refused reservation still counts as a call, and a queued errno goes
  // before EOPNOTSUPP.
  if (!reservesRoom_) return -EOPNOTSUPP;
  return Inner().Reserve(fd, offset, count);
}

int FaultyFileSystem::Create(const std::string& path, unsigned permissions) {
  if (const auto fault = Next(HostCall::Open, -1); fault && fault->error != 0) return -fault->error;
  const int fd = Inner().Create(path, permissions);
  if (fd >= 0) open_.insert(fd);
  return fd;
}

int FaultyFileSystem::Lock(int fd, const platform::LockWait& wait) {
  if (const auto fault = Next(HostCall::Lock, fd); fault && fault->error != 0) return -fault->error;
  return Inner().Lock(fd, wait);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const auto fault = Next(HostCall::Rename, -1); fault && fault->error != 0) return -fault->error;
  return Inner().Rename(from, to);
}

int FaultyFileSystem::Sync(int fd) {
  if (const auto fault = Next(HostCall::Sync, fd); fault && fault->error != 0) return -fault->error;
  return Inner().Sync(fd);
}

int FaultyFileSystem::PathStat(const std::string& path, platform::HostStat& out) {
  ++pathStats_[path];
  const int result = Inner().PathStat(path, out);
  // Moved on before the hook runs, so afterPathStat sees the shifted time and has the last word on
  // it.
  out.changedNanoseconds += changeTimeAhead;
  if (result == 0 && afterPathStat) afterPathStat(path, out);
  return result;
}

int FaultyFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  ++listings_;
  return Inner().ListDirectory(path, names);
}

}  // namespace tolvex::testing
