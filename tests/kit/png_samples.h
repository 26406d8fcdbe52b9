// Sample content for PNG recipes: a mix of gradients and noise, so that every
// filter has something to predict and nothing is uniform. Header-only.
#pragma once
#include <cstdint>

#include "tests/kit/png_writer.h"

namespace fixtures {

// Fills every sample with a value legal at the recipe's depth (palette images:
// indices below paletteEntries) from seed; the same seed gives the same image.
inline void fillPngSamples(PngRecipe& r, uint32_t seed, uint32_t paletteEntries = 256) {
  const uint32_t channels = pngSamplesPerPixel(r.colourType);
  const uint32_t top = (r.bitDepth == 16 ? 65536u : 1u << r.bitDepth);
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < r.height; ++y)
    for (uint32_t x = 0; x < r.width; ++x)
      for (uint32_t c = 0; c < channels; ++c) {
        state = state * 1103515245u + 12345u;
        const uint32_t noise = (state >> 8) % top;
        const uint32_t gradient = ((x * 7 + y * 3 + c * 5) * (top / 16 + 1)) % top;
        uint32_t v = (x + y) % 3 == 0 ? noise : gradient;
        if (r.colourType == kPngPaletteType) v %= paletteEntries < top ? paletteEntries : top;
        r.samples[(static_cast<size_t>(y) * r.width + x) * channels + c] = static_cast<uint16_t>(v);
      }
}

// A palette of entries colours, each different.
inline std::vector<uint8_t> pngTestPalette(uint32_t entries) {
  std::vector<uint8_t> palette;
  for (uint32_t i = 0; i < entries; ++i) {
    palette.push_back(static_cast<uint8_t>(i * 37 + 11));
    palette.push_back(static_cast<uint8_t>(255 - i * 13));
    palette.push_back(static_cast<uint8_t>(i * 91 + 3));
  }
  return palette;
}

// Every legal combination of colour type and bit depth.
struct PngFormat {
  uint8_t type, depth;
};
inline constexpr PngFormat kPngFormats[] = {
    {kPngGreyType, 1},    {kPngGreyType, 2},      {kPngGreyType, 4},       {kPngGreyType, 8},    {kPngGreyType, 16},
    {kPngRgbType, 8},     {kPngRgbType, 16},      {kPngPaletteType, 1},    {kPngPaletteType, 2}, {kPngPaletteType, 4},
    {kPngPaletteType, 8}, {kPngGreyAlphaType, 8}, {kPngGreyAlphaType, 16}, {kPngRgbaType, 8},    {kPngRgbaType, 16},
};

}  // namespace fixtures
