// Google Benchmark of the decoder's row conversion: every row of a square image of
// each depth, width and mask pattern, converted as the decoder converts it. After
// the usual output, a table of nanoseconds per image pixel.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/native/row_cases.h"

namespace {

using rowbench::Depth;
using rowbench::Mask;

void convertRows(benchmark::State& state, Depth depth, Mask mask, uint32_t width) {
  rowbench::RowCase c = rowbench::makeRowCase(depth, mask, width);
  for (auto _ : state) {
    rowbench::convertImage(c);
    benchmark::DoNotOptimize(c.area.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(c.pixels());
}

// Collects each run's time per pixel and prints them as one table at the end.
class PerPixelReporter : public benchmark::ConsoleReporter {
 public:
  PerPixelReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto pixels = run.counters.find("pixels");
      if (pixels == run.counters.end() || run.iterations == 0) continue;
      const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) / pixels->second;
      rows_.push_back({run.benchmark_name(), ns});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-36s %10s\n", "conversion/depth/mask/width", "ns/pixel");
    for (const auto& r : rows_) std::printf("%-36s %10.3f\n", r.first.c_str(), r.second);
  }

 private:
  std::vector<std::pair<std::string, double>> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  for (uint32_t width : {32u, 255u})
    for (Depth depth : {Depth::Bits1, Depth::Bits4, Depth::Bits8})
      for (Mask mask : {Mask::Opaque, Mask::Circle, Mask::Noise, Mask::Transparent}) {
        const std::string name = std::string("convertToHostRow/") + rowbench::depthName(depth) + "/" +
                                 rowbench::maskName(mask) + "/" + std::to_string(width);
        benchmark::RegisterBenchmark(name.c_str(), convertRows, depth, mask, width);
      }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PerPixelReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
