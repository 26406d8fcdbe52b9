#include "core/image/png_unfilter.h"

#include <cstring>

namespace vuzazo {

namespace {

// Four bytes at a time where the filter allows: a word's bytes added, or
// averaged, each on its own, the carry out of each byte's top bit dropped.
// The words are copied in and out, so a row's start needs no alignment.
inline uint32_t loadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline void storeWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, sizeof w); }

constexpr uint32_t kLow7 = 0x7f7f7f7fu, kTop = 0x80808080u;

inline uint32_t addBytes(uint32_t x, uint32_t y) { return ((x & kLow7) + (y & kLow7)) ^ ((x ^ y) & kTop); }

// Each byte (x + y) >> 1, nine bits wide before the shift: the bits both have,
// and half of those only one has.
inline uint32_t averageBytes(uint32_t x, uint32_t y) { return (x & y) + (((x ^ y) & 0xfefefefeu) >> 1); }

// Up at any stride: a byte's predictor is the byte above alone.
void unfilterUp(uint8_t* row, const uint8_t* above, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) storeWord(row + i, addBytes(loadWord(row + i), loadWord(above + i)));
  for (; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
}

// The filters that look left undo a row channel by channel: at a stride of s
// bytes, bytes k, k + s, k + 2s, ... depend only on each other, so each such
// run is a row of stride 1 whose left (and above-left) byte stays in a
// register from one byte to the next, whatever s is. The first byte of a run
// is the same step with zeros to the left, where Average's predictor is half
// the byte above and Paeth's the byte above. k is the run's first byte.
__attribute__((noinline)) void unpaethRun(uint8_t* row, const uint8_t* above, size_t k, size_t n, size_t s) {
  int32_t left = 0, aboveLeft = 0;
  for (size_t i = k; i < n; i += s) {
    const int32_t b = above[i];
    left = static_cast<uint8_t>(row[i] + paethPredictor(left, b, aboveLeft));
    row[i] = static_cast<uint8_t>(left);
    aboveLeft = b;
  }
}

void unaverageRun(uint8_t* row, const uint8_t* above, size_t k, size_t n, size_t s) {
  uint32_t left = 0;
  for (size_t i = k; i < n; i += s) {
    left = static_cast<uint8_t>(row[i] + ((left + above[i]) >> 1));
    row[i] = static_cast<uint8_t>(left);
  }
}

// Sub, and the first row's Paeth and Average, with no row above: Paeth's
// predictor is then always the byte to the left, Average's half of it.
void unsubRun(uint8_t* row, size_t k, size_t n, size_t s, bool half) {
  uint32_t left = 0;
  for (size_t i = k; i < n; i += s) {
    left = static_cast<uint8_t>(row[i] + (half ? left >> 1 : left));
    row[i] = static_cast<uint8_t>(left);
  }
}

// Sub and Average at four bytes a pixel (RGBA, 16-bit grey and alpha) take a
// pixel a word: the left pixel is the word just made.
void unsubWords(uint8_t* row, size_t n) {
  uint32_t left = 0;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    left = addBytes(loadWord(row + i), left);
    storeWord(row + i, left);
  }
}

void unaverageWords(uint8_t* row, const uint8_t* above, size_t n) {
  uint32_t left = 0;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    left = addBytes(loadWord(row + i), averageBytes(left, loadWord(above + i)));
    storeWord(row + i, left);
  }
}

// wordPixels: the row is a whole number of four-byte pixels, which the word
// loops need (every row of a PNG of 32 bits a pixel).
void unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t n, size_t s, bool wordPixels) {
  if (filter == kPngFilterNone) return;
  if (filter == kPngFilterUp) {
    if (above) unfilterUp(row, above, n);
    return;
  }
  if (wordPixels && filter == kPngFilterSub) return unsubWords(row, n);
  if (wordPixels && filter == kPngFilterAverage && above) return unaverageWords(row, above, n);
  const size_t runs = s < n ? s : n;
  for (size_t k = 0; k < runs; ++k) {
    if (filter == kPngFilterSub || !above)
      unsubRun(row, k, n, s, filter == kPngFilterAverage);
    else if (filter == kPngFilterAverage)
      unaverageRun(row, above, k, n, s);
    else
      unpaethRun(row, above, k, n, s);
  }
}

}  // namespace

bool unfilterPass(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride) {
  const uint8_t* above = nullptr;
  uint8_t* line = scanlines;
  const bool wordPixels = stride == 4 && rowBytes % 4 == 0;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t filter = line[0];
    if (filter > kPngFilterPaeth) return false;
    uint8_t* row = line + 1;
    unfilterRow(filter, row, above, rowBytes, stride, wordPixels);
    above = row;
    line += rowBytes + 1;
  }
  return true;
}

}  // namespace vuzazo
