#pragma once
// What the in-process benchmarks share: the two full channel files, a host file system that counts what
// passes through it, a rig with the channel table over real files, and a clock.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "channels/channel_table.h"
#include "channels/file_services.h"
#include "channels/record_store.h"
#include "platform/host/forwarding_files.h"
#include "platform/pc/pc.h"
#include "platform/virtual/virtual_front.h"
#include "run/exits.h"
#include "run/run_state.h"
#include "screen/console.h"

namespace tolvex::bench {

inline constexpr int kRecords = 6145;

// Record k of file 1 or 2: 60 % of the channels are named in each file, and the two files differ in
// which channels they name and in some names, so the comparison shows markers.
std::string ChannelFileImage(int file);

// A fresh directory, removed with its files at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Writes CHANNELS.NME (file 1) and OTHERBBS.NME (file 2) into a directory; returns their paths.
std::pair<std::string, std::string> WriteChannelFiles(const std::filesystem::path& directory);

// Passes every call on, counting reads, writes (positioned ones among them), seeks and reservations.
class CountingFileSystem final : public platform::ForwardingFileSystem {
 public:
  CountingFileSystem() : ForwardingFileSystem(real_) {}
  struct Counts {
    std::uint64_t reads = 0, readBytes = 0, writes = 0, writtenBytes = 0, seeks = 0, reserves = 0, syncs = 0, locks = 0;
  };
  Counts counts;
  // The current directory it reports, when not empty (the host's own otherwise).
  std::string currentDirectory;

  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override;
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int Reserve(int fd, off_t offset, std::size_t count) override {
    ++counts.reserves;
    return ForwardingFileSystem::Reserve(fd, offset, count);
  }
  int Sync(int fd) override {
    ++counts.syncs;
    return ForwardingFileSystem::Sync(fd);
  }
  int Lock(int fd, const platform::LockWait& wait) override {
    ++counts.locks;
    return ForwardingFileSystem::Lock(fd, wait);
  }
  std::string CurrentDirectory() override {
    return currentDirectory.empty() ? ForwardingFileSystem::CurrentDirectory() : currentDirectory;
  }

 private:
  platform::PosixFileSystem real_;
};

// A fatal exit in a benchmark is a broken benchmark.
class FailingExits final : public run::Exits {
 public:
  [[noreturn]] void ECodeErrorExit() override;
  [[noreturn]] void ErrorReportExit() override;
  [[noreturn]] void SetmemExit() override;
  [[noreturn]] void Shutdown() override;
};

// The channel table with everything under it, allocated and opened on the two files, not yet loaded.
struct TableRig {
  TableRig(const std::string& one, const std::string& two);
  void LoadBoth();

  platform::VirtualFront front;
  CountingFileSystem host;
  platform::Pc pc;
  channels::RecordStore store;
  channels::FileServices files;
  run::RunState run;
  channels::TableState tableState;
  FailingExits exits;
  channels::ChannelTable table;
};

using Clock = std::chrono::steady_clock;
inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The benchmarks of each file, registered by main with the files they work on.
void RegisterFileBenchmarks(const std::string& one, const std::string& two);
void RegisterEditorBenchmarks(const std::string& one, const std::string& two);
void RegisterStoreBenchmarks();
void RegisterStartupBenchmarks(const std::string& one, const std::string& two);

}  // namespace tolvex::bench
