// The bitmap's byte layout, as an image block stores it: the 40-byte header's
// field offsets, the colour table's entries and a packed row's indexes. The
// bitmap reader reads a block by it, and the icon layer above takes it from here
// for its own reads of the same header.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

// Bitmap header (BITMAPINFOHEADER), 40 bytes at the start of the image block.
constexpr size_t kBitmapHeaderSize = 40;
constexpr size_t kBiSize = 0;
constexpr size_t kBiWidth = 4;
constexpr size_t kBiHeight = 8;
constexpr size_t kBiPlanes = 12;
constexpr size_t kBiBitCount = 14;
constexpr size_t kBiCompression = 16;
constexpr size_t kBiSizeImage = 20;
constexpr size_t kBiXPelsPerMeter = 24;
constexpr size_t kBiYPelsPerMeter = 28;
constexpr size_t kBiClrUsed = 32;
constexpr size_t kBiClrImportant = 36;

constexpr size_t kRgbQuadSize = 4;  // blue, green, red, reserved

// The colour table's stored entries at 1, 4 or 8 bits a pixel: 2^bits, or
// biClrUsed when a 4- or 8-bit header gives 0 < biClrUsed < 2^bits (a shortened
// table, as the platform's own bitmap reader takes it); 0 at any other depth.
constexpr uint32_t bitmapTableEntries(uint32_t bits, uint32_t clrUsed) {
  const uint32_t full = bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0;
  if ((bits == 4 || bits == 8) && clrUsed > 0 && clrUsed < full) return clrUsed;
  return full;
}

// Index x of a row packed at bits (1, 4 or 8) a pixel, the first pixel in the
// top bits of byte 0, as bitmaps store them.
inline uint32_t packedIndex(const uint8_t* row, uint32_t x, uint32_t bits) {
  const uint32_t at = x * bits;
  return (row[at / 8] >> (8 - bits - at % 8)) & ((1u << bits) - 1);
}

}  // namespace vuzazo
