// Where a PNG's image data lies once inflated: the seven Adam7 passes (or the one
// plain pass), each a run of scanlines of one filter byte and the pass's packed
// samples. Sizes come out checked; nothing here reads a file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/image/png_reader.h"

namespace vuzazo {

constexpr uint8_t kPngGrey = 0;
constexpr uint8_t kPngRgb = 2;
constexpr uint8_t kPngPalette = 3;
constexpr uint8_t kPngGreyAlpha = 4;
constexpr uint8_t kPngRgbAlpha = 6;

constexpr uint32_t kPngAdam7Passes = 7;

// Samples per pixel of a colour type; 0 for a type that does not exist.
uint32_t pngChannels(uint8_t colourType);

// True for the bit depths the colour type allows.
bool pngDepthAllowed(uint8_t colourType, uint8_t bitDepth);

struct PngPass {
  uint32_t xStart = 0, yStart = 0, xStep = 1, yStep = 1;
  uint32_t width = 0;   // pixels of this pass in a row; 0 when the pass is empty
  uint32_t height = 0;  // rows of this pass; 0 when the pass is empty
  size_t rowBytes = 0;  // packed samples of one row, without its filter byte
  size_t offset = 0;    // where the pass's first scanline starts in the inflated data
  size_t bytes = 0;     // height * (1 + rowBytes), 0 for an empty pass
};

struct PngLayout {
  uint32_t passCount = 1;
  PngPass passes[kPngAdam7Passes];
  uint32_t bitsPerPixel = 0;
  uint32_t filterStride = 0;  // bytes to the corresponding byte of the pixel before (at least 1)
  size_t inflatedBytes = 0;   // every pass's scanlines, back to back
};

// Lays out a header already checked to be legal (and within kMaxTrueColourSide);
// false when a size does not fit.
bool pngLayout(const PngHeader& header, PngLayout* layout);

}  // namespace vuzazo
