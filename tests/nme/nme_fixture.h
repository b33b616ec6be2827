#pragma once
// Whole runs of nme in-process: nme::Main over real files in a fresh directory (the current directory of
// the run), through a host that fails on demand, with termination signals that a test can make arrive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nme/nme.h"
#include "platform/host/forwarding_files.h"
#include "support/faulty_file_system.h"
#include "support/string_out.h"
#include "support/temp_dir.h"

namespace tolvex::testing {

// Signals that arrive when the test says, and a record of whether they were held.
class ScriptedSignals final : public platform::TerminationSignals {
 public:
  int arriving = 0;  // handed back by the next Release
  bool held = false;
  int holds = 0;
  void Hold() override {
    held = true;
    ++holds;
  }
  int Release() override {
    held = false;
    return std::exchange(arriving, 0);
  }
  int Waiting() override { return held ? arriving : 0; }
};

// The failing host with two more things a test may want: something done right after a file is opened,
// and whether the signals were held at each positioned write.
class WatchedHost final : public platform::ForwardingFileSystem {
 public:
  WatchedHost(platform::HostFileSystem& inner, const ScriptedSignals& signals)
      : ForwardingFileSystem(inner), signals_(signals) {}
  std::function<void()> afterOpen;
  std::function<void()> afterWriteAt;  // after each positioned write
  std::vector<bool> heldAtWrite;

  int Open(const std::string& path, platform::HostAccess access) override {
    const int fd = ForwardingFileSystem::Open(path, access);
    if (fd >= 0 && afterOpen) std::exchange(afterOpen, nullptr)();
    return fd;
  }
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
    heldAtWrite.push_back(signals_.held);
    const ssize_t n = ForwardingFileSystem::WriteAt(fd, buffer, count, offset);
    if (afterWriteAt) afterWriteAt();
    return n;
  }

 private:
  const ScriptedSignals& signals_;
};

struct NmeRun {
  int status = -1;
  std::string out;
  std::string err;
};

class NmeTest : public ::testing::Test {
 protected:
  NmeRun Run(const std::vector<std::string>& arguments) {
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    StringOut out, err;
    nme::Io io{watched, signals, out, err, dir.Path().string(), input, editors};
    NmeRun run;
    run.status = nme::Main(views, io);
    run.out = out.Text();
    run.err = err.Text();
    return run;
  }
  std::string Put(std::string_view name, std::string_view bytes) { return dir.Write(name, bytes); }
  std::string Bytes(std::string_view name) const { return dir.Read(name); }

  TempDir dir;
  int input = -1;                           // standard input of the runs: none unless a test gives one
  platform::EditorHost* editors = nullptr;  // and no editor
  FaultyFileSystem host;
  ScriptedSignals signals;
  WatchedHost watched{host, signals};
};

// A record of 11 bytes with this name.
inline std::string Record(std::string_view name) {
  std::string record(name.substr(0, 11));
  record.resize(11, '\0');
  return record;
}

}  // namespace tolvex::testing
