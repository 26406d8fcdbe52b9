// The module's treatment of a true-colour image computed straight from the core's
// pieces, not through the walks: decoded, laid over white, reduced to 256 colours.
// The walks' records and rows are checked against it. Header-only, for the
// programs that link the core.
#pragma once
#include <cstdint>
#include <vector>

#include "core/common/byte_source.h"
#include "core/image/colour_reduction.h"
#include "core/image/over_white.h"
#include "core/image/true_colour.h"

namespace fixtures {

// The block at offset (true colour, or an indexed bitmap the module opens the
// same way) as the module hands it to the host: 256 colours.
struct ReducedImage {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  vuzazo::ReducedPalette palette;
  vuzazo::ReductionResult result;
  std::vector<uint8_t> indices;  // one per pixel, top row first
};

// The block at offset decoded and laid over white, RGBA top row first: what the
// reduction and the mapping to a palette start from. Empty when it does not decode.
struct OverWhiteImage {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

inline OverWhiteImage overWhiteAsTheModuleDoes(const std::vector<uint8_t>& file, uint32_t offset) {
  using namespace vuzazo;
  OverWhiteImage out;
  BufferSource source(file.data(), file.size());
  TrueColourPlan plan;
  if (probeTrueColour(source, offset, &plan, DibDepths::WithIndexed) != ImageStatus::Ok) return out;
  std::vector<uint8_t> work(plan.workBytes + 1);
  out.rgba.assign(size_t(plan.width) * plan.height * 4, 0);
  if (decodeTrueColour(source, offset, plan, work.data(), plan.workBytes, {out.rgba.data(), plan.width, plan.height}) !=
      ImageStatus::Ok)
    return out;
  layOverWhite({out.rgba.data(), plan.width, plan.height});
  out.ok = true;
  out.width = plan.width;
  out.height = plan.height;
  return out;
}

inline ReducedImage reduceAsTheModuleDoes(const std::vector<uint8_t>& file, uint32_t offset) {
  using namespace vuzazo;
  ReducedImage out;
  const OverWhiteImage image = overWhiteAsTheModuleDoes(file, offset);
  if (!image.ok) return out;
  const uint32_t pixels = image.width * image.height;
  std::vector<uint8_t> reduction(reductionWorkBytes(pixels));
  out.indices.assign(pixels, 0);
  if (!reduceColours(image.rgba.data(), pixels, reduction.data(), uint32_t(reduction.size()), &out.palette,
                     out.indices.data(), &out.result))
    return out;
  out.ok = true;
  out.width = image.width;
  out.height = image.height;
  return out;
}

}  // namespace fixtures
