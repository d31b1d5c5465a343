// The benchmarks' shared entry: the program's allocator settings, then
// Google Benchmark's own command line.
#include <benchmark/benchmark.h>

#include "platform/allocator.h"

int main(int argc, char** argv) {
  larkspire::TuneAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
