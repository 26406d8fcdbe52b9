// Google Benchmark of the reduction to 256 colours, box split, refinement and
// mapping together, on pictures made here: at 256 x 256 a smooth colour field of
// tens of thousands of colours, the same field laid over white around a soft-
// edged disc, the field in bands of a few thousand colours, each on many pixels,
// and a picture of 200 colours (the exact path); at 32 x 32 and
// 48 x 48, icon sizes, the field and the disc of several hundred colours, where
// work that does not grow with the picture shows; and the mapping to a palette
// already made, which decoding does instead of a second reduction. After the usual output, a
// table of milliseconds per picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/image/colour_reduction.h"
#include "core/image/over_white.h"

namespace {

enum class Picture { Field, DiscOverWhite, FewColours, Bands };

// Sums of a few integer waves: smooth like a photograph's sky or skin, with no
// floating point so every build draws the same picture.
uint8_t wave(uint32_t x, uint32_t y, uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t t = (x * a + y * b + ((x * y) >> c)) & 511;
  return static_cast<uint8_t>(t < 256 ? t : 511 - t);
}

// The waves and the disc are scaled to the side, so a small picture is the
// large one's field seen through a smaller window, with as steep edges.
std::vector<uint8_t> makePicture(Picture kind, uint32_t side) {
  std::vector<uint8_t> rgba(side * side * 4);
  const int32_t half = static_cast<int32_t>(side / 2);
  const int32_t inner = static_cast<int32_t>(side * 96 / 256), outer = static_cast<int32_t>(side * 112 / 256);
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      uint8_t* p = &rgba[(y * side + x) * 4];
      noise = noise * 1103515245u + 12345u;
      const uint32_t grain = (noise >> 16) & 7;
      p[0] = static_cast<uint8_t>((wave(x, y, 3, 1, 7) * 3 + wave(x, y, 1, 5, 9)) / 4);
      p[1] = static_cast<uint8_t>((wave(x, y, 2, 3, 8) + grain * 4 + wave(y, x, 4, 1, 6) * 2) / 3 % 256);
      p[2] = static_cast<uint8_t>((wave(y, x, 1, 2, 10) + x) / 2);
      p[3] = 255;
      if (kind == Picture::DiscOverWhite) {
        const int32_t dx = static_cast<int32_t>(x) - half, dy = static_cast<int32_t>(y) - half;
        const int32_t d2 = dx * dx + dy * dy;  // cover falls from 255 to 0 between radii 96 and 112 (of 256)
        p[3] = d2 <= inner * inner ? 255
               : d2 >= outer * outer
                   ? 0
                   : static_cast<uint8_t>(255 * (outer * outer - d2) / (outer * outer - inner * inner));
      } else if (kind == Picture::FewColours) {
        const uint32_t c = (x / 16 + (y / 16) * 16) % 200;
        p[0] = static_cast<uint8_t>(c * 37);
        p[1] = static_cast<uint8_t>(c * 11 + 3);
        p[2] = static_cast<uint8_t>(255 - c);
      } else if (kind == Picture::Bands) {
        // The field in 32 levels a channel: the few thousand colours of a
        // drawn icon, each on many pixels.
        for (uint32_t k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] & 0xf8);
      }
    }
  if (kind == Picture::DiscOverWhite) vuzazo::layOverWhite({rgba.data(), side, side});
  return rgba;
}

void reduce(benchmark::State& state, Picture kind, uint32_t side) {
  const std::vector<uint8_t> rgba = makePicture(kind, side);
  const uint32_t pixels = side * side;
  std::vector<uint8_t> work(vuzazo::reductionWorkBytes(pixels));
  std::vector<uint8_t> indices(pixels);
  vuzazo::ReducedPalette palette;
  vuzazo::ReductionResult result;
  for (auto _ : state) {
    if (!vuzazo::reduceColours(rgba.data(), pixels, work.data(), static_cast<uint32_t>(work.size()), &palette,
                               indices.data(), &result)) {
      state.SkipWithError("reduction refused");
      return;
    }
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  state.counters["colours"] = result.distinctColours;
}

// Decoding's share: each pixel mapped to the palette the reduction made.
void mapToItsPalette(benchmark::State& state, Picture kind, uint32_t side) {
  const std::vector<uint8_t> rgba = makePicture(kind, side);
  const uint32_t pixels = side * side;
  std::vector<uint8_t> work(vuzazo::reductionWorkBytes(pixels));
  std::vector<uint8_t> indices(pixels);
  vuzazo::ReducedPalette palette;
  vuzazo::ReductionResult result;
  if (!vuzazo::reduceColours(rgba.data(), pixels, work.data(), static_cast<uint32_t>(work.size()), &palette,
                             indices.data(), &result)) {
    state.SkipWithError("reduction refused");
    return;
  }
  for (auto _ : state) {
    if (!vuzazo::mapToPalette(rgba.data(), pixels, palette.rgb, vuzazo::kReducedPaletteSize, work.data(),
                              static_cast<uint32_t>(work.size()), indices.data())) {
      state.SkipWithError("mapping refused");
      return;
    }
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  state.counters["colours"] = result.distinctColours;
}

// Collects each run's time per picture and prints them as one table at the end.
class PerPictureReporter : public benchmark::ConsoleReporter {
 public:
  PerPictureReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const auto colours = run.counters.find("colours");
      const double ms = run.real_accumulated_time * 1e3 / static_cast<double>(run.iterations);
      rows_.push_back({run.benchmark_name(), {ms, colours == run.counters.end() ? 0.0 : colours->second.value}});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %10s %12s\n", "reduction/picture", "colours", "ms/picture");
    for (const auto& r : rows_) std::printf("%-34s %10.0f %12.3f\n", r.first.c_str(), r.second.second, r.second.first);
  }

 private:
  std::vector<std::pair<std::string, std::pair<double, double>>> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("reduceColours/field", reduce, Picture::Field, 256)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reduceColours/disc-over-white", reduce, Picture::DiscOverWhite, 256)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reduceColours/bands", reduce, Picture::Bands, 256)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reduceColours/200-colours", reduce, Picture::FewColours, 256)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mapToPalette/field", mapToItsPalette, Picture::Field, 256)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mapToPalette/disc-over-white", mapToItsPalette, Picture::DiscOverWhite, 256)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mapToPalette/bands", mapToItsPalette, Picture::Bands, 256)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mapToPalette/disc-over-white/32x32", mapToItsPalette, Picture::DiscOverWhite, 32)
      ->Unit(benchmark::kMillisecond);
  for (const uint32_t side : {32u, 48u}) {
    const std::string at = "/" + std::to_string(side) + "x" + std::to_string(side);
    benchmark::RegisterBenchmark(("reduceColours/field" + at).c_str(), reduce, Picture::Field, side)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("reduceColours/disc-over-white" + at).c_str(), reduce, Picture::DiscOverWhite, side)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  PerPictureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
