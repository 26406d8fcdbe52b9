/*
 * Builds icon files in memory and works out the 256-colour picture expected from one image block.
 * Pixels or PNG bytes become directory entries, which are gathered into a file. The reduction
 * takes a file's bytes and a block's offset, and each step needs the one before.
 */
#include "tests/common/true_colour_icons.h"

#include "core/common/byte_source.h"
#include "core/image/over_white.h"
#include "core/image/true_colour.h"
#include "tests/common/png_samples.h"
#include "tests/common/png_writer.h"

namespace fixtures {

std::vector<uint8_t> softAlphaPng(uint32_t w, uint32_t h, uint32_t seed) {
  PngRecipe r = pngRecipe(w, h, kPngRgbaType, 8);
  fillPngSamples(r, seed);
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) r.samples[i * 4 + 3] = static_cast<uint16_t>(255 - i * 255 / n);
  // The ramp alone stops short of clear: with 256 pixels the last gets 255 - 254 = 1.
  r.samples[(n - 1) * 4 + 3] = 0;
  return writePng(r);
}

IconEntry softAlphaEntry(uint32_t side) {
  DibImage image = makeDib(side, side, DibKind::Rgb32Alpha);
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

ReducedImage reduceAsTheModuleDoes(const std::vector<uint8_t>& file, uint32_t offset) {
  using namespace vuzazo;
  ReducedImage out;
  BufferSource source(file.data(), file.size());
  TrueColourPlan plan;
  if (probeTrueColour(source, offset, &plan) != ImageStatus::Ok) return out;
  const uint32_t pixels = plan.width * plan.height;
  // The spare byte keeps the work buffer non-empty when workBytes is 0; the decoder is told the
  // planned length.
  std::vector<uint8_t> work(plan.workBytes + 1), rgba(size_t(pixels) * 4), reduction(reductionWorkBytes(pixels));
  out.indices.assign(pixels, 0);
  if (decodeTrueColour(source, offset, plan, work.data(), plan.workBytes, {rgba.data(), plan.width, plan.height}) !=
      ImageStatus::Ok)
    return out;
  // Must precede the reduction, which ignores alpha and would count a clear pixel's hidden colour.
  layOverWhite({rgba.data(), plan.width, plan.height});
  if (!reduceColours(rgba.data(), pixels, reduction.data(), uint32_t(reduction.size()), &out.palette,
                     out.indices.data(), &out.result))
    return out;
  // Set last: after a failure indices may already be filled, so test ok first.
  out.ok = true;
  out.width = plan.width;
  out.height = plan.height;
  return out;
}

}  // namespace fixtures
