// Undoing the five PNG filters, in place, one pass of scanlines at a time. Each
// scanline is its filter byte and rowBytes bytes; the row above is the scanline
// before it in the same buffer (none for the first, which filters against zeros).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

constexpr uint8_t kPngFilterNone = 0;
constexpr uint8_t kPngFilterSub = 1;
constexpr uint8_t kPngFilterUp = 2;
constexpr uint8_t kPngFilterAverage = 3;
constexpr uint8_t kPngFilterPaeth = 4;

// The Paeth predictor of the byte to the left (a), above (b) and above left
// (c): whichever of the three is nearest to a + b - c, a before b before c on a
// tie. Chosen by masks, not branches: the choice follows the picture's content,
// which a branch predictor cannot guess, and this runs for every byte of most
// icons' rows. The distances are |b - c|, |a - c| and |a + b - 2c|, the
// absolute values by the sign mask.
inline uint8_t paethPredictor(int32_t a, int32_t b, int32_t c) {
  const int32_t da = b - c, db = a - c, dc = da + db;
  const int32_t sa = da >> 31, sb = db >> 31, sc = dc >> 31;
  const int32_t pa = (da ^ sa) - sa, pb = (db ^ sb) - sb, pc = (dc ^ sc) - sc;
  // All ones where b (or a) is the choice; a wins over b, which wins over c.
  const int32_t takeB = -static_cast<int32_t>(pb <= pc);
  const int32_t takeA = -static_cast<int32_t>((pa <= pb) & (pa <= pc));
  const int32_t bOrC = c ^ ((b ^ c) & takeB);
  return static_cast<uint8_t>(bOrC ^ ((a ^ bOrC) & takeA));
}

// stride is the distance in bytes to the corresponding byte of the pixel before
// (1 for pixels narrower than a byte). False when a scanline names a filter that
// does not exist.
bool unfilterPass(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride);

}  // namespace vuzazo
