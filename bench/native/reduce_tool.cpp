// Lays a raw RGBA picture over white and reduces it to 256 colours, as the module
// does, for the quality script (bench/quality/reduction-quality):
//
//   reduce_tool WIDTH HEIGHT IN.rgba OUT
//
// OUT holds the palette (256 entries of red, green, blue, unused ones black), then
// one index a pixel, rows top first. The distinct colours and whether the result
// is exact go to stdout as "distinct N exact 0|1 palette N".
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/image/colour_reduction.h"
#include "core/image/over_white.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: reduce_tool WIDTH HEIGHT IN.rgba OUT\n");
    return 2;
  }
  const uint32_t width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const uint32_t height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  if (width == 0 || height == 0 || width > vuzazo::kMaxTrueColourSide || height > vuzazo::kMaxTrueColourSide) {
    std::fprintf(stderr, "reduce_tool: size out of range\n");
    return 2;
  }
  const uint32_t pixels = width * height;
  std::vector<uint8_t> rgba(size_t{pixels} * vuzazo::kRgbaSize);
  FILE* in = std::fopen(argv[3], "rb");
  if (!in || std::fread(rgba.data(), 1, rgba.size(), in) != rgba.size()) {
    std::fprintf(stderr, "reduce_tool: cannot read %s\n", argv[3]);
    return 1;
  }
  std::fclose(in);

  vuzazo::layOverWhite({rgba.data(), width, height});
  std::vector<uint8_t> work(vuzazo::reductionWorkBytes(pixels));
  std::vector<uint8_t> indices(pixels);
  vuzazo::ReducedPalette palette;
  vuzazo::ReductionResult result;
  if (!vuzazo::reduceColours(rgba.data(), pixels, work.data(), static_cast<uint32_t>(work.size()), &palette,
                             indices.data(), &result)) {
    std::fprintf(stderr, "reduce_tool: reduction refused\n");
    return 1;
  }
  FILE* out = std::fopen(argv[4], "wb");
  if (!out || std::fwrite(palette.rgb, 1, sizeof palette.rgb, out) != sizeof palette.rgb ||
      std::fwrite(indices.data(), 1, indices.size(), out) != indices.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "reduce_tool: cannot write %s\n", argv[4]);
    return 1;
  }
  std::printf("distinct %u exact %d palette %u\n", result.distinctColours, result.exact ? 1 : 0, palette.size);
  return 0;
}
