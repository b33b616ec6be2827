// The in-process benchmarks. `tolvex_bench --make-files DIR` only writes the two full channel files
// (CHANNELS.NME and OTHERBBS.NME, lower-case names) for the whole-binary runs and exits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

#include "bench_support.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-files") == 0) {
    const auto [one, two] = tolvex::bench::WriteChannelFiles(argv[2]);
    std::cout << one << '\n' << two << '\n';
    return 0;
  }
  const tolvex::bench::ScratchDir dir;
  const auto [one, two] = tolvex::bench::WriteChannelFiles(dir.Path());
  tolvex::bench::RegisterFileBenchmarks(one, two);
  tolvex::bench::RegisterEditorBenchmarks(one, two);
  tolvex::bench::RegisterStoreBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
