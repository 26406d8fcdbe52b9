// True-colour icons as tests and fuzzer seeds use them (a 32-bit image with soft
// alpha, a 24-bit one with a mask, PNG images, a modern multi-size icon).
// Platform-free, and free of the core: the Wine benchmark builds them too.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/kit/true_colour_builder.h"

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

}  // namespace fixtures
