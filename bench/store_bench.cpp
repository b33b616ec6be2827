// The record store as the channel table uses it: store 1, elements 0 to 6144, 22-byte values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_support.h"

namespace tolvex::bench {
namespace {

constexpr std::int16_t kStore = 1;
constexpr std::int16_t kCount = 6144;

// A store laid out as AllocateChannelTable lays it out, every element holding a 22-byte value.
struct FullStore {
  FullStore() : memory(platform::MemoryLayout{}), store(memory) {
    std::int32_t size = 458752 - channels::kKeptFarHeap;
    std::int16_t code = 0;
    store.StoreControl(channels::StoreMode::Allocate, kStore, size, kCount, code);
    if (code != 0) throw std::runtime_error("allocate failed");
    for (std::int16_t e = 0; e <= kCount; ++e) Put(e, 'a');
  }
  void Put(std::int16_t element, char fill) {
    value.assign(channels::kEntryBytes, fill);
    value[0] = static_cast<char>(element);
    std::int16_t code = 0;
    store.StorePut(kStore, element, value, code);
    if (code != 0) throw std::runtime_error("put failed");
  }
  platform::DosMemory memory;
  channels::RecordStore store;
  std::string value;
};

void Put22(benchmark::State& state) {
  auto full = std::make_unique<FullStore>();
  std::int16_t element = 1;
  for (auto _ : state) {
    full->Put(element, 'b');
    element = static_cast<std::int16_t>(element % kCount + 1);
  }
}

void Get22(benchmark::State& state) {
  auto full = std::make_unique<FullStore>();
  std::string into(channels::kEntryBytes, ' ');
  std::int16_t element = 1, length = 0, code = 0;
  for (auto _ : state) {
    full->store.StoreGet(length, kStore, element, into, code);
    benchmark::DoNotOptimize(into.data());
    element = static_cast<std::int16_t>(element % kCount + 1);
  }
  if (code != 0) state.SkipWithError("get failed");
}

// One element replaced a million times: the blocks fill with its dead copies, compaction reclaims them
// again and again. Each put is timed on its own; the figures are the worst put and how the mean of each
// tenth of the run compares with the others.
void ReplaceMillion(benchmark::State& state) {
  constexpr int kPuts = 1'000'000, kWindows = 10;
  for (auto _ : state) {
    auto full = std::make_unique<FullStore>();
    std::vector<double> windows(kWindows, 0);
    std::vector<float> each(kPuts);
    const auto started = Clock::now();
    for (int i = 0; i < kPuts; ++i) {
      const auto before = Clock::now();
      full->Put(77, static_cast<char>('a' + i % 26));
      const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
      each[static_cast<std::size_t>(i)] = static_cast<float>(seconds);
      windows[static_cast<std::size_t>(i / (kPuts / kWindows))] += seconds;
    }
    state.SetIterationTime(SecondsSince(started));
    std::sort(each.begin(), each.end());
    const auto [low, high] = std::minmax_element(windows.begin(), windows.end());
    state.counters["median_put_ns"] = each[kPuts / 2] * 1e9;
    state.counters["p99_99_put_ns"] = each[kPuts - kPuts / 10000] * 1e9;
    state.counters["worst_put_ns"] = each.back() * 1e9;
    state.counters["window_max_over_min"] = *high / *low;
    // Puts slower than 1 us: the compactions (and whatever the machine did meanwhile).
    state.counters["slow_puts"] = static_cast<double>(each.end() - std::upper_bound(each.begin(), each.end(), 1e-6f));
  }
}

}  // namespace

void RegisterStoreBenchmarks() {
  benchmark::RegisterBenchmark("store/put_22", Put22);
  benchmark::RegisterBenchmark("store/get_22", Get22);
  benchmark::RegisterBenchmark("store/replace_one_million", ReplaceMillion)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace tolvex::bench
