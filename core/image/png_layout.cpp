/*
 * Works out the size of a PNG's inflated image data and where each pass starts in it. A plain
 * image takes the same loop as an interlaced one, as a single pass with the default start 0 and
 * step 1. The loop carries a running offset, so passes must be laid out in order.
 */
#include "core/image/png_layout.h"

#include "core/common/checked.h"

namespace vuzazo {

namespace {

struct Adam7Step {
  uint8_t xStart, yStart, xStep, yStep;
};

// Each pixel of an 8 by 8 block falls in exactly one pass: 1 + 1 + 2 + 4 + 8 + 16 + 32 = 64.
constexpr Adam7Step kAdam7[kPngAdam7Passes] = {
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

// Pixels from start to size taken every step: zero when start lies past the end.
uint32_t stepsWithin(uint32_t size, uint32_t start, uint32_t step) {
  // The comparison comes first because size - start is unsigned and would wrap. Rounding up counts
  // a last partial step: size 10, start 4, step 8 gives (6 + 7) / 8 = 1.
  return size > start ? (size - start + step - 1) / step : 0;
}

}  // namespace

uint32_t pngChannels(uint8_t colourType) {
  switch (colourType) {
    case kPngGrey:
      return 1;
    case kPngRgb:
      return 3;
    case kPngPalette:
      return 1;
    case kPngGreyAlpha:
      return 2;
    case kPngRgbAlpha:
      return 4;
    default:
      return 0;
  }
}

bool pngDepthAllowed(uint8_t colourType, uint8_t bitDepth) {
  switch (colourType) {
    case kPngGrey:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case kPngPalette:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case kPngRgb:
    case kPngGreyAlpha:
    case kPngRgbAlpha:
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

bool pngLayout(const PngHeader& header, PngLayout* layout) {
  *layout = PngLayout{};
  layout->bitsPerPixel = pngChannels(header.colourType) * header.bitDepth;
  if (layout->bitsPerPixel == 0) return false;
  layout->filterStride = layout->bitsPerPixel < 8 ? 1 : layout->bitsPerPixel / 8;
  layout->passCount = header.interlace ? kPngAdam7Passes : 1;
  size_t offset = 0;
  for (uint32_t p = 0; p < layout->passCount; ++p) {
    PngPass& pass = layout->passes[p];
    if (header.interlace) {
      pass.xStart = kAdam7[p].xStart;
      pass.yStart = kAdam7[p].yStart;
      pass.xStep = kAdam7[p].xStep;
      pass.yStep = kAdam7[p].yStep;
    }
    pass.width = stepsWithin(header.width, pass.xStart, pass.xStep);
    pass.height = stepsWithin(header.height, pass.yStart, pass.yStep);
    // An empty pass has no filter bytes either, so it leaves offset and its zero bytes alone. At
    // width 3 the second pass, starting at column 4, is empty whatever the height.
    if (pass.width == 0 || pass.height == 0) {
      pass.width = pass.height = 0;
      pass.offset = offset;
      continue;
    }
    size_t bits = 0, scanline = 0;
    if (!checkedMulSize(pass.width, layout->bitsPerPixel, &bits)) return false;
    // Rows fill whole bytes: 10 pixels of 1 bit take 2. Adding the remainder test, not 7 before
    // dividing, cannot overflow.
    pass.rowBytes = bits / 8 + (bits % 8 != 0);
    if (!checkedAddSize(pass.rowBytes, 1, &scanline)) return false;
    if (!checkedMulSize(scanline, pass.height, &pass.bytes)) return false;
    pass.offset = offset;
    if (!checkedAddSize(offset, pass.bytes, &offset)) return false;
  }
  layout->inflatedBytes = offset;
  return true;
}

}  // namespace vuzazo
