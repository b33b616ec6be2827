// The in-process benchmarks. `tolvex_bench --make-files DIR` only writes the two full channel files
// (CHANNELS.NME and OTHERBBS.NME, lower-case names) for the whole-binary runs and exits.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <iostream>

#include "bench_support.h"

int main(int argc, char** argv) {
  // As in a fresh process: large blocks (DOS memory) come from the host as untouched zero pages, never
  // from memory that an earlier iteration gave back and calloc would have to clear.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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
  tolvex::bench::RegisterStartupBenchmarks(one, two);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
