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
// tie. Taken through the lower (lo) and higher (hi) of a and b, d = hi - lo
// apart, and t = c - lo: the prediction sits d - t from lo, t from hi and
// |d - 2t| from c, so lo wins when 3t >= 2d (always when c >= hi), hi when
// 3t <= d (always when c <= lo), c otherwise. A tie of a and b needs c halfway,
// where c is nearer still, so losing which of lo and hi was a loses nothing.
// The choices are selects the compiler makes conditional moves: the choice
// follows the picture's content, which a branch predictor cannot guess, and
// this runs for every byte of most icons' rows; the form takes half the
// operations of three absolute distances.
inline uint8_t paethPredictor(int32_t a, int32_t b, int32_t c) {
  const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
  const int32_t t3 = 3 * (c - lo), d = hi - lo;
  const int32_t hiOrC = t3 <= d ? hi : c;
  return static_cast<uint8_t>(t3 >= 2 * d ? lo : hiOrC);
}

// stride is the distance in bytes to the corresponding byte of the pixel before
// (1 for pixels narrower than a byte). False when a scanline names a filter that
// does not exist.
bool unfilterPass(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride);

}  // namespace vuzazo
