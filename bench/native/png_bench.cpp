// Google Benchmark of PNG decoding: our reader and libspng on the same bytes,
// icons' sizes (32, 48, 256) in RGBA and palette, drawn as an icon would be
// (gradients, a disc with a soft edge, a frame) and written by our writer with
// its usual filter choice per row. Each decode includes its memory: ours one
// block for work and picture, libspng its context and output. After the usual
// output, a table of both times and their ratio.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/image/png_reader.h"
#include "tests/kit/png_writer.h"

namespace {

using fixtures::PngRecipe;

// An icon-like picture: a diagonal gradient background, a disc with an
// antialiased rim and a darker frame; RGBA with a transparent outside.
std::vector<uint8_t> drawIcon(uint32_t side) {
  std::vector<uint8_t> rgba(size_t{side} * side * 4);
  const double c = (side - 1) / 2.0, radius = side * 0.42;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      uint8_t* p = &rgba[(size_t{y} * side + x) * 4];
      const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
      const double edge = std::fmin(1.0, std::fmax(0.0, radius + 0.5 - d));
      const bool frame = x < side / 8 || y < side / 8 || x >= side - side / 8 || y >= side - side / 8;
      p[0] = static_cast<uint8_t>(40 + 200 * x / side);
      p[1] = static_cast<uint8_t>(frame ? 30 : 60 + 180 * y / side);
      p[2] = static_cast<uint8_t>(d < radius * 0.5 ? 230 : 120);
      p[3] = static_cast<uint8_t>(frame ? 255 : 255 * edge);
    }
  return rgba;
}

PngRecipe rgbaRecipe(uint32_t side) {
  PngRecipe r = fixtures::pngRecipe(side, side, fixtures::kPngRgbaType, 8);
  const std::vector<uint8_t> rgba = drawIcon(side);
  r.samples.assign(rgba.begin(), rgba.end());
  return r;
}

// The same picture cut to a 6 x 6 x 6 colour cube and 40 alphas' worth of
// transparent entries: 256 colours, as a palette icon holds.
PngRecipe paletteRecipe(uint32_t side) {
  PngRecipe r = fixtures::pngRecipe(side, side, fixtures::kPngPaletteType, 8);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t k = i < 216 ? i : 0;
    r.palette.push_back(static_cast<uint8_t>(k % 6 * 51));
    r.palette.push_back(static_cast<uint8_t>(k / 6 % 6 * 51));
    r.palette.push_back(static_cast<uint8_t>(k / 36 * 51));
    r.transparency.push_back(i < 216 ? 255 : static_cast<uint8_t>((i - 216) * 6));
  }
  const std::vector<uint8_t> rgba = drawIcon(side);
  for (size_t p = 0; p < r.samples.size(); ++p) {
    const uint8_t* px = &rgba[p * 4];
    r.samples[p] = px[3] < 128
                       ? static_cast<uint16_t>(216 + px[3] / 4 % 40)
                       : static_cast<uint16_t>((px[0] + 25) / 51 + (px[1] + 25) / 51 * 6 + (px[2] + 25) / 51 * 36);
  }
  return r;
}

void decodeOurs(benchmark::State& state, const std::vector<uint8_t>& file) {
  for (auto _ : state) {
    vuzazo::BufferSource source(file.data(), file.size());
    vuzazo::PngPlan plan;
    if (vuzazo::probePng(source, 0, &plan) != vuzazo::ImageStatus::Ok) state.SkipWithError("probe failed");
    const size_t picture = size_t{plan.header.width} * plan.header.height * 4;
    std::unique_ptr<uint8_t[]> block(new uint8_t[plan.workBytes + picture]);
    const vuzazo::ImageStatus status =
        vuzazo::decodePng(source, 0, plan, block.get(), plan.workBytes,
                          vuzazo::PictureView{block.get() + plan.workBytes, plan.header.width, plan.header.height});
    if (status != vuzazo::ImageStatus::Ok) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(block.get());
    benchmark::ClobberMemory();
  }
}

void decodeSpng(benchmark::State& state, const std::vector<uint8_t>& file) {
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    size_t bytes = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes);
    std::unique_ptr<uint8_t[]> out(new uint8_t[bytes]);
    if (spng_decode_image(ctx, out.get(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
      state.SkipWithError("libspng failed");
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
}

// Collects each run's time and prints ours beside libspng's at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      const size_t slash = name.find('/');
      const double us = run.real_accumulated_time * 1e6 / static_cast<double>(run.iterations);
      times_[name.substr(slash + 1)][name.substr(0, slash)] = us;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %12s %12s %10s\n", "image", "ours us", "libspng us", "ours/spng");
    for (const auto& t : times_) {
      const auto ours = t.second.find("ours"), spng = t.second.find("libspng");
      if (ours == t.second.end() || spng == t.second.end()) continue;
      std::printf("%-16s %12.2f %12.2f %10.2f\n", t.first.c_str(), ours->second, spng->second,
                  ours->second / spng->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (uint32_t side : {32u, 48u, 256u}) {
    files.emplace_back("rgba/" + std::to_string(side), fixtures::writePng(rgbaRecipe(side)));
    files.emplace_back("palette/" + std::to_string(side), fixtures::writePng(paletteRecipe(side)));
  }
  for (const auto& f : files) {
    benchmark::RegisterBenchmark(("ours/" + f.first).c_str(), decodeOurs, f.second);
    benchmark::RegisterBenchmark(("libspng/" + f.first).c_str(), decodeSpng, f.second);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
