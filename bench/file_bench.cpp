// Loading and saving the channel files, each side by side with its floor of plain host calls: every
// iteration times both, so the two figures of one repetition come from the same moments of the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_support.h"

namespace tolvex::bench {
namespace {

class Fd {
 public:
  Fd(const std::string& path, int flags) : fd_(open(path.c_str(), flags | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  }
  ~Fd() { close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// InitChannelTable and both loads on a fresh table, against 6,145 preads of 11 bytes on one file.
void LoadBoth(benchmark::State& state, const std::string& one, const std::string& two) {
  const Fd floorFile(one, O_RDONLY);
  std::vector<char> whole(static_cast<std::size_t>(kRecords) * channels::kRecordBytes + 1);
  double floorSeconds = 0, wholeSeconds = 0;
  std::uint64_t hostReads = 0;
  for (auto _ : state) {
    auto started = Clock::now();
    char record[channels::kRecordBytes];
    for (int r = 0; r < kRecords; ++r)
      benchmark::DoNotOptimize(pread(floorFile.get(), record, sizeof record, off_t{r} * channels::kRecordBytes));
    floorSeconds += SecondsSince(started);

    started = Clock::now();
    benchmark::DoNotOptimize(pread(floorFile.get(), whole.data(), whole.size(), 0));
    wholeSeconds += SecondsSince(started);

    // A fresh table each time, as in a run: a reused one would pay for compacting its old copies.
    auto rig = std::make_unique<TableRig>(one, two);
    const auto readsBefore = rig->host.counts.reads;
    started = Clock::now();
    rig->LoadBoth();
    state.SetIterationTime(SecondsSince(started));
    hostReads += rig->host.counts.reads - readsBefore;
    if (rig->table.HighestChannel() != kRecords - 1) state.SkipWithError("the files did not load whole");
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["floor_us"] = floorSeconds / n * 1e6;
  state.counters["whole_read_us"] = wholeSeconds / n * 1e6;
  state.counters["host_reads"] = static_cast<double>(hostReads) / n;
}

// InitChannelTable and the load of a 100 MB file of zero bytes (a sparse file) as file 1: every record is
// read, and the channel numbers stop at 32,767.
void LoadHundredMegabytesOfZeroBytes(benchmark::State& state) {
  const ScratchDir dir;
  const std::string big = dir.Write("zeros.nme", "");
  std::filesystem::resize_file(big, 100'000'000);
  std::uint64_t hostReads = 0;
  for (auto _ : state) {
    auto rig = std::make_unique<TableRig>(big, big);
    const auto readsBefore = rig->host.counts.reads;
    const auto started = Clock::now();
    rig->table.InitChannelTable();
    rig->table.LoadChannelFile(1);
    state.SetIterationTime(SecondsSince(started));
    hostReads += rig->host.counts.reads - readsBefore;
    if (rig->table.HighestChannel() != 32767) state.SkipWithError("the file did not load to channel 32,767");
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["host_reads"] = static_cast<double>(hostReads) / n;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 100'000'000);
}

// Channels 1.., spread over the table: the ones whose two halves a save writes.
std::vector<int> ChangedChannels(int count) {
  std::vector<int> channels;
  const int step = std::max(1, 6144 / count);
  for (int i = 0; i < count; ++i) channels.push_back(1 + i * step);
  return channels;
}

// A save as the run makes it: UpdateChannelFiles with `count` channels changed in both files (the lock, the
// checks of the names, the read back of each run of neighbouring records, the writes), and the closes that
// flush both files; against its floor, the same pwrite calls and an fsync of each file, on files just read as
// the save's were. Each iteration loads a fresh table first, untimed, and times both, in turn the one first
// and the other; the files keep the records the saves write, so every save writes what the files hold and
// finds no other writer's change. The writes alone are timed too: the save's, from the lock to the last
// write, against the floor's pwrite calls.
void SaveChanged(benchmark::State& state, const std::string& one, const std::string& two, int count) {
  const std::vector<int> changed = ChangedChannels(count);
  const std::string image1 = ChannelFileImage(1), image2 = ChannelFileImage(2);
  const Fd floor1(one, O_RDWR), floor2(two, O_RDWR);
  std::vector<char> whole(static_cast<std::size_t>(kRecords) * channels::kRecordBytes);

  double saveSeconds = 0, floorSeconds = 0, saveWriteSeconds = 0, floorWriteSeconds = 0;
  CountingFileSystem::Counts total;
  const auto save = [&](TableRig* rig) {
    const CountingFileSystem::Counts before = rig->host.counts;
    const auto started = Clock::now();
    rig->table.UpdateChannelFiles();
    saveWriteSeconds += SecondsSince(started);
    rig->table.CloseChannelFile(1);
    rig->table.CloseChannelFile(2);
    const double seconds = SecondsSince(started);
    const CountingFileSystem::Counts& after = rig->host.counts;
    if (after.writtenBytes - before.writtenBytes != changed.size() * 2 * channels::kRecordBytes)
      state.SkipWithError("a save wrote other than 11 bytes per changed half");
    total.reads += after.reads - before.reads;
    total.writes += after.writes - before.writes;
    total.writtenBytes += after.writtenBytes - before.writtenBytes;
    total.seeks += after.seeks - before.seeks;
    total.reserves += after.reserves - before.reserves;
    total.syncs += after.syncs - before.syncs;
    total.locks += after.locks - before.locks;
    return seconds;
  };
  const auto floor = [&] {
    const auto started = Clock::now();
    for (const int j : changed) {
      const auto at = static_cast<std::size_t>(j) * channels::kRecordBytes;
      benchmark::DoNotOptimize(pwrite(floor1.get(), image1.data() + at, channels::kRecordBytes, off_t(at)));
      benchmark::DoNotOptimize(pwrite(floor2.get(), image2.data() + at, channels::kRecordBytes, off_t(at)));
    }
    floorWriteSeconds += SecondsSince(started);
    benchmark::DoNotOptimize(fsync(floor1.get()));
    benchmark::DoNotOptimize(fsync(floor2.get()));
    return SecondsSince(started);
  };
  bool saveFirst = true;
  for (auto _ : state) {
    // Both files read just before, as the save's were by its load.
    auto rig = std::make_unique<TableRig>(one, two);
    rig->LoadBoth();
    for (const int j : changed) rig->run.ChangeFlags.Mark(static_cast<std::size_t>(j), 3);
    benchmark::DoNotOptimize(pread(floor1.get(), whole.data(), whole.size(), 0));
    benchmark::DoNotOptimize(pread(floor2.get(), whole.data(), whole.size(), 0));
    double seconds = 0;
    if (saveFirst) {
      seconds = save(rig.get());
      floorSeconds += floor();
    } else {
      floorSeconds += floor();
      seconds = save(rig.get());
    }
    saveFirst = !saveFirst;
    saveSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(state.iterations());
  const double halves = n * static_cast<double>(changed.size()) * 2;
  state.counters["floor_us"] = floorSeconds / n * 1e6;
  state.counters["save_over_floor"] = floorSeconds > 0 ? saveSeconds / floorSeconds : 0;
  state.counters["writes_us"] = saveWriteSeconds / n * 1e6;
  state.counters["floor_writes_us"] = floorWriteSeconds / n * 1e6;
  state.counters["bytes_per_half"] = static_cast<double>(total.writtenBytes) / halves;
  state.counters["writes_per_half"] = static_cast<double>(total.writes) / halves;
  state.counters["seeks_per_half"] = static_cast<double>(total.seeks) / halves;
  state.counters["reserves_per_half"] = static_cast<double>(total.reserves) / halves;
  // The read back of what is about to be written: one for each stretch of nearby records, in each file.
  state.counters["reads"] = static_cast<double>(total.reads) / n;
  state.counters["syncs"] = static_cast<double>(total.syncs) / n;
  state.counters["locks"] = static_cast<double>(total.locks) / n;
}

// Leaving without a change (ESC or "no changes"): closing both files, which were only read, against closing
// two descriptors; nothing is flushed.
void CloseUnchanged(benchmark::State& state, const std::string& one, const std::string& two) {
  double floorSeconds = 0;
  std::uint64_t syncs = 0;
  for (auto _ : state) {
    auto rig = std::make_unique<TableRig>(one, two);
    rig->LoadBoth();
    const auto before = rig->host.counts.syncs;
    auto started = Clock::now();
    rig->table.CloseChannelFile(1);
    rig->table.CloseChannelFile(2);
    state.SetIterationTime(SecondsSince(started));
    syncs += rig->host.counts.syncs - before;
    const int a = open(one.c_str(), O_RDWR | O_CLOEXEC), b = open(two.c_str(), O_RDWR | O_CLOEXEC);
    started = Clock::now();
    close(a);
    close(b);
    floorSeconds += SecondsSince(started);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["floor_us"] = floorSeconds / n * 1e6;
  state.counters["syncs"] = static_cast<double>(syncs) / n;
}

}  // namespace

void RegisterFileBenchmarks(const std::string& one, const std::string& two) {
  benchmark::RegisterBenchmark("load/two_full_files", LoadBoth, one, two)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("load/zero_bytes_100mb", LoadHundredMegabytesOfZeroBytes)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  for (const int count : {1, 100, 6144})
    benchmark::RegisterBenchmark(("save/changed_" + std::to_string(count)).c_str(), SaveChanged, one, two, count)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("save/unchanged_close", CloseUnchanged, one, two)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace tolvex::bench
