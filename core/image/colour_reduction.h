// Reduction of an opaque picture to at most 256 colours, for a host that only
// takes indexed images. Exact whenever the picture has 256 colours or fewer;
// otherwise a palette chosen to keep the error as small as possible and each
// pixel's nearest palette colour, without dithering. Deterministic: the same
// pixels always give the same palette and indices, whatever their order and
// whatever the working memory held, and the same on every build (integer
// arithmetic only). An entry is white (sums to 765) exactly when some pixel is
// white, and then only one entry is.
#pragma once
#include <cstdint>

#include "core/image/picture.h"

namespace vuzazo {

constexpr uint32_t kReducedPaletteSize = 256;

// The largest picture's pixels: the sums the reduction keeps are sized for it.
constexpr uint32_t kMaxReductionPixels = kMaxTrueColourSide * kMaxTrueColourSide;

struct ReducedPalette {
  uint8_t rgb[kReducedPaletteSize][3] = {};  // red, green, blue; unused entries black
  uint32_t size = 0;                         // entries in use, 1 to 256 (0 for no pixels)
};

struct ReductionResult {
  uint32_t distinctColours = 0;  // distinct colours in the picture, counted exactly
  bool exact = false;            // every pixel kept its own colour
  bool hasWhite = false;         // some pixel is white, and whiteIndex is its entry
  uint8_t whiteIndex = 0;        // the one entry summing to 765; 0 when no pixel is white
};

// Working memory reduceColours needs for pixelCount pixels; 0 when that does not
// fit in 32 bits or pixelCount is above kMaxReductionPixels. 4 bytes a pixel,
// 50 KiB, and up to 1.3 MiB more that grows with the first 32768 pixels:
// 0.10 MiB at 32 x 32, 1.6 MiB at 256 x 256, 5.4 MiB at 1024 x 1024. The
// split's list and the refinement's only grow that large for a picture of
// that many colours: the memory a reduction touches follows its colours.
uint32_t reductionWorkBytes(uint32_t pixelCount);

// rgba: pixelCount pixels of red, green, blue and a fourth byte that is ignored
// (the picture has been laid over white). Writes the palette and one index per
// pixel into indices; indices null when only the palette is wanted, which
// skips the final mapping (the palette is the same either way). False only when work is smaller than reductionWorkBytes
// asks (so also for more than kMaxReductionPixels pixels). Work needs no alignment. indices may be rgba itself: an
// index is written only once its pixel and every one before it have been read, or once all have been.
bool reduceColours(const uint8_t* rgba, uint32_t pixelCount, uint8_t* work, uint32_t workBytes, ReducedPalette* palette,
                   uint8_t* indices, ReductionResult* result);

// Each pixel to its nearest of the size entries of rgb (1 to 256), the lowest of
// several equally near: the rule reduceColours ends with. So over a palette
// reduceColours made, all 256 entries given (the unused ones black), this gives
// the same indices again without choosing a palette, at a fraction of the cost.
// rgba, indices and work as for reduceColours (work of reductionWorkBytes); false only
// when work is too small or size is not 1 to 256.
bool mapToPalette(const uint8_t* rgba, uint32_t pixelCount, const uint8_t (*rgb)[3], uint32_t size, uint8_t* work,
                  uint32_t workBytes, uint8_t* indices);

}  // namespace vuzazo
