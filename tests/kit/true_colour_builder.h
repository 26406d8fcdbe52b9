// True-colour icon images built byte by byte, for tests, fuzzer seeds and the
// sample generator: 16-, 24- and 32-bit bitmap blocks from RGBA pixels, and icon
// files mixing them with PNG blocks and the indexed images of icon_builder.h.
// Platform-free.
//
//   DibImage a = makeDib(32, 32, DibKind::Rgb32Alpha);   // a pattern with alpha
//   a.mask = checkerMask(32, 32);
//   std::vector<uint8_t> file = buildIconFile({entryFor(a), entryFor(makeImage(16, 16, 16))});
//
// Pixels and mask are given top row first; the builder stores them bottom row
// first, padded as an icon file does.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tests/kit/icon_builder.h"

namespace fixtures {

using Rgba = std::array<uint8_t, 4>;  // red, green, blue, alpha

// How the pixels are stored.
enum class DibKind {
  Rgb555,        // 16 bits, BI_RGB: 5-5-5, top bit 0
  Fields565,     // 16 bits, BI_BITFIELDS, masks f800 07e0 001f
  Rgb24,         // 24 bits, BI_RGB: blue, green, red
  Rgb32Alpha,    // 32 bits, BI_RGB: blue, green, red, alpha
  Rgb32NoAlpha,  // 32 bits, BI_RGB, every alpha byte 0 (the mask decides)
  Fields32,      // 32 bits, BI_BITFIELDS, masks ff0000 ff00 ff (alpha written but not read)
};

struct DibImage {
  uint32_t width = 0;
  uint32_t height = 0;
  DibKind kind = DibKind::Rgb32Alpha;
  std::vector<Rgba> pixels;   // width * height, top row first
  std::vector<uint8_t> mask;  // width * height flags (1 = transparent), or empty for opaque
  // When not empty, the stored pixel values themselves (width * height, top row
  // first, 16 or 32 bits each by the kind), in place of pixels: for exact channel
  // values and stray bits.
  std::vector<uint32_t> raw;
  // Header fields; those left at their default follow the kind and the size.
  uint32_t biSize = 40;
  int32_t biWidth = 0;                             // 0: width
  int32_t biHeight = 0;                            // 0: 2 * height
  uint16_t biBitCount = 0;                         // 0: the kind's
  uint32_t biCompression = UINT32_MAX;             // UINT32_MAX: the kind's
  std::array<uint32_t, 3> fieldMasks = {0, 0, 0};  // all 0: the kind's (BI_BITFIELDS only)
  bool withMask = true;                            // false: the block ends after the colour rows
};

// Bits a pixel of the kind takes: 16, 24 or 32.
uint16_t dibBits(DibKind kind);
// BI_RGB (0) or BI_BITFIELDS (3).
uint32_t dibCompression(DibKind kind);
// The red, green and blue masks of a bitfields kind ({0, 0, 0} for the others).
std::array<uint32_t, 3> dibMasks(DibKind kind);

// A w x h image: a gradient of distinct colours and, for kinds with alpha, alpha
// values from opaque to clear; an opaque mask (empty).
DibImage makeDib(uint32_t w, uint32_t h, DibKind kind);

// A mask with every other pixel (on a checkerboard) transparent.
std::vector<uint8_t> checkerMask(uint32_t w, uint32_t h);

// Stored row sizes: colour rows at bits per pixel, mask rows at 1 bit; padded to 4.
uint32_t dibColourRow(uint32_t w, uint32_t bits);
uint32_t dibMaskRow(uint32_t w);

// The image block: header, masks (BI_BITFIELDS), colour rows, AND mask.
std::vector<uint8_t> buildDibBlock(const DibImage& image);

// The directory entry of a true-colour image (width and height bytes 0 for 256 or
// more, one plane, its bit count) with its block.
IconEntry entryFor(const DibImage& image);

// The entry of a PNG block made elsewhere: w x h, one plane, 32 bits.
IconEntry pngEntry(std::vector<uint8_t> png, uint32_t w, uint32_t h);

// The RGBA a reader should give for the image, drawn as Windows draws an icon:
// 32-bit BI_RGB by its alpha bytes when any is nonzero, everything else by the
// mask. Channels narrower than 8 bits come out scaled to 0..255.
std::vector<Rgba> expectedRgba(const DibImage& image);

}  // namespace fixtures
