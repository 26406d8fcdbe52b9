/*
 * Makes ready icon entries and files by adjusting the builder's patterns before they are encoded,
 * since a block is fixed once its entry exists.
 */
#include "tests/kit/true_colour_icons.h"

#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"

namespace fixtures {

std::vector<uint8_t> softAlphaPng(uint32_t w, uint32_t h, uint32_t seed) {
  PngRecipe r = pngRecipe(w, h, kPngRgbaType, 8);
  fillPngSamples(r, seed);
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) r.samples[i * 4 + 3] = static_cast<uint16_t>(255 - i * 255 / n);
  // The ramp above stops short of 0 (four pixels give 255, 192, 128, 64), so the last is cleared
  // here.
  r.samples[(n - 1) * 4 + 3] = 0;
  return writePng(r);
}

IconEntry softAlphaEntry(uint32_t side) {
  DibImage image = makeDib(side, side, DibKind::Rgb32Alpha);
  // Must precede entryFor, which packs the pixels into the block.
  image.pixels.back()[3] = 0;
  return entryFor(image);
}

IconEntry maskedRgb24Entry(uint32_t side) {
  DibImage image = makeDib(side, side, DibKind::Rgb24);
  image.mask = checkerMask(side, side);
  return entryFor(image);
}

IconEntry pngIconEntry(uint32_t side, uint32_t seed) { return pngEntry(softAlphaPng(side, side, seed), side, side); }

std::vector<uint8_t> multiSizeIcon() {
  return buildIconFile({softAlphaEntry(16), softAlphaEntry(32), softAlphaEntry(48), pngIconEntry(256)});
}

}  // namespace fixtures
