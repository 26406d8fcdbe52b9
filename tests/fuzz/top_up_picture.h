// A smooth gradient over a narrow range: 72 x 72 pixels of 5184 colours, every
// one its own, in 81 five-bit cells. More colours than the reduction cuts exactly
// and fewer cells than entries, so the split leaves entries over and the top-up
// fills them. The colour reduction fuzzer's seed and its native test share it,
// and as an icon (topUpIcon) the inspect-and-decode fuzzer's seed and the native
// test that opening it reaches the top-up.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"

namespace fuzz {

constexpr uint32_t kTopUpSide = 72;

inline std::vector<uint8_t> topUpPicture() {
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < kTopUpSide; ++y)
    for (uint32_t x = 0; x < kTopUpSide; ++x)
      rgba.insert(rgba.end(), {uint8_t(96 + x), uint8_t(96 + y), uint8_t(100 + (x ^ y) % 4), 255});
  return rgba;
}

// The picture as an icon's one image, an RGB PNG: nothing for an indexed image
// to be chosen over, so it opens the true-colour way. A PNG rather than a 32-bit
// bitmap because the gradient compresses to a small file, and most of a fuzzer's
// mutations of it then fail in the inflate instead of each paying for a whole
// reduction with its top-up.
inline std::vector<uint8_t> topUpIcon() {
  const std::vector<uint8_t> rgba = topUpPicture();
  fixtures::PngRecipe png = fixtures::pngRecipe(kTopUpSide, kTopUpSide, fixtures::kPngRgbType, 8);
  for (size_t p = 0; p < rgba.size() / 4; ++p)
    for (size_t k = 0; k < 3; ++k) png.samples[3 * p + k] = rgba[4 * p + k];
  return fixtures::buildIconFile({fixtures::pngEntry(fixtures::writePng(png), kTopUpSide, kTopUpSide)});
}

}  // namespace fuzz
