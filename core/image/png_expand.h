// Turning one unfiltered row of packed PNG samples into 8-bit RGBA pixels: grey
// and palette at 1, 2, 4 and 8 bits, the others at 8 and 16, 16-bit samples by
// their high byte. Transparency from tRNS is already folded into the colours.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/image/png_reader.h"

namespace vuzazo {

struct PngColours {
  // Palette images: every index's RGBA. Indices beyond the PLTE entries are opaque
  // black, so a pixel value can never reach outside the table.
  uint8_t palette[256 * kRgbaSize];
  // Grey and RGB images: the tRNS sample values (grey in red) at the image's full
  // depth; a pixel equal to them is fully transparent.
  bool hasKey = false;
  uint16_t keyRed = 0, keyGreen = 0, keyBlue = 0;
};

// Expands width pixels of row into out, one pixel every outStep bytes (kRgbaSize
// for a plain row, more for an Adam7 pass).
void expandPngRow(const PngHeader& header, const PngColours& colours, const uint8_t* row, uint32_t width, uint8_t* out,
                  size_t outStep);

}  // namespace vuzazo
