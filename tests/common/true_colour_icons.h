// True-colour icons as tests and fuzzer seeds use them (a 32-bit image with soft
// alpha, a 24-bit one with a mask, PNG images, a modern multi-size icon), and the
// module's treatment of such an image computed straight from the core's pieces:
// decoded, laid over white, reduced. The walks' results are checked against it.
// Platform-free.
#pragma once
#include <cstdint>
#include <vector>

#include "core/image/colour_reduction.h"
#include "tests/common/true_colour_builder.h"

namespace fixtures {

// A w x h RGBA PNG of many colours whose alpha runs from opaque to clear, with its
// last pixel fully transparent (so white after laying over white).
std::vector<uint8_t> softAlphaPng(uint32_t w, uint32_t h, uint32_t seed = 1);
// Entries with their blocks: a 32-bit image with soft alpha and one clear pixel;
// a 24-bit image with a checkerboard mask; a PNG (directory width 0 at 256).
IconEntry softAlphaEntry(uint32_t side);
IconEntry maskedRgb24Entry(uint32_t side);
IconEntry pngIconEntry(uint32_t side, uint32_t seed = 1);
// 16, 32 and 48 at 32 bits and a 256 x 256 PNG: no 2-, 16- or 256-colour image.
std::vector<uint8_t> multiSizeIcon();

// The block at offset as the module hands it to the host: 256 colours.
struct ReducedImage {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  vuzazo::ReducedPalette palette;
  vuzazo::ReductionResult result;
  std::vector<uint8_t> indices;  // one per pixel, top row first
};
ReducedImage reduceAsTheModuleDoes(const std::vector<uint8_t>& file, uint32_t offset);

}  // namespace fixtures
