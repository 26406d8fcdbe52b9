// PNG files written from a short recipe, for the PNG reader's tests, fuzzer seeds
// and benchmarks (and icons with PNG images): every colour type at every legal
// depth, any filter per row, Adam7 or not, PLTE, tRNS, extra chunks, IDAT split
// into pieces. Platform-free, over zlib's deflate; independent of the reader.
//
//   PngRecipe r = pngRecipe(16, 16, kPngRgbaType, 8);   // samples all zero
//   r.samples[0] = 255;                                 // red of the first pixel
//   r.filters = {4};                                    // Paeth on every row
//   std::vector<uint8_t> file = writePng(r);
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

constexpr uint8_t kPngGreyType = 0;
constexpr uint8_t kPngRgbType = 2;
constexpr uint8_t kPngPaletteType = 3;
constexpr uint8_t kPngGreyAlphaType = 4;
constexpr uint8_t kPngRgbaType = 6;

struct PngChunk {
  std::string type;  // four letters
  std::vector<uint8_t> data;
};

struct PngRecipe {
  uint32_t width = 1;
  uint32_t height = 1;
  uint8_t colourType = kPngRgbaType;
  uint8_t bitDepth = 8;
  bool interlaced = false;
  // Every pixel's samples, top row first, channel by channel, each a value at the
  // bit depth (palette images: the index).
  std::vector<uint16_t> samples;
  std::vector<uint8_t> palette;       // PLTE's bytes (RGB triples); none when empty
  std::vector<uint8_t> transparency;  // tRNS's bytes, written after PLTE; none when empty
  // Filter of each scanline, counted over all passes, the list repeating (one
  // entry: every row). Empty: per row, the filter with the least sum of absolute
  // differences, as encoders usually choose.
  std::vector<uint8_t> filters;
  std::vector<PngChunk> extraChunks;  // written just before the image data
  size_t idatPiece = 0;               // image data bytes per IDAT chunk; 0: one chunk
  int level = 6;                      // deflate's compression level
};

// Samples per pixel of a colour type (0 for one that does not exist).
uint32_t pngSamplesPerPixel(uint8_t colourType);

// A recipe with width * height pixels of zero samples.
PngRecipe pngRecipe(uint32_t width, uint32_t height, uint8_t colourType, uint8_t bitDepth);

// The whole file: signature, IHDR, PLTE, tRNS, the extra chunks, IDAT, IEND.
std::vector<uint8_t> writePng(const PngRecipe& recipe);

// Pieces for hand-made files.
std::vector<uint8_t> pngSignature();
std::vector<uint8_t> pngChunk(const std::string& type, const std::vector<uint8_t>& data);
std::vector<uint8_t> pngHeaderData(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                                   uint8_t interlace = 0, uint8_t compression = 0, uint8_t filter = 0);
// The filtered scanlines the recipe's image data inflates to.
std::vector<uint8_t> pngScanlines(const PngRecipe& recipe);
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes, int level = 6);

}  // namespace fixtures
