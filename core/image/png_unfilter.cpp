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

// Sub, and Paeth on the first row, whose predictor is always the byte to the
// left. At one byte a pixel that byte stays in a register; at other strides
// the loop reads it back, and the channels' chains of additions overlap.
void unfilterSub(uint8_t* row, size_t n, size_t s, bool wordPixels) {
  if (wordPixels) return unsubWords(row, n);
  if (s == 1) {
    uint8_t left = 0;
    for (size_t i = 0; i < n; ++i) row[i] = left = static_cast<uint8_t>(row[i] + left);
    return;
  }
  for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - s]);
}

// Paeth is the costly filter and the one encoders pick most for icons' smooth
// shading. At the common pixel sizes (palette or grey bytes, RGB, RGBA) a
// pixel's channels are done in one step, the channels' chains side by side,
// where the processor overlaps them, and each channel's left byte carried over
// from the step before rather than read back (the bytes above are read; a
// 32-bit build has too few registers to carry them too). The first pixel's
// predictor is the byte above.
template <uint32_t kStride>
void unpaethPixels(uint8_t* row, const uint8_t* above, size_t n) {
  if (n < kStride) return;
  int32_t left[kStride];
  for (uint32_t k = 0; k < kStride; ++k) left[k] = row[k] = static_cast<uint8_t>(row[k] + above[k]);
  for (size_t i = kStride; i + kStride <= n; i += kStride) {
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kStride; ++k) {
      left[k] = static_cast<uint8_t>(row[i + k] + paethPredictor(left[k], above[i + k], above[i + k - kStride]));
      row[i + k] = static_cast<uint8_t>(left[k]);
    }
  }
}

// Any other stride (two, six, eight bytes), a byte at a time.
void unpaethBytes(uint8_t* row, const uint8_t* above, size_t n, size_t s) {
  const size_t lead = s < n ? s : n;
  for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
  for (size_t i = s; i < n; ++i)
    row[i] = static_cast<uint8_t>(row[i] + paethPredictor(row[i - s], above[i], above[i - s]));
}

void unaverage(uint8_t* row, const uint8_t* above, size_t n, size_t s, bool wordPixels) {
  if (!above) {
    for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - s] >> 1));
  } else if (wordPixels) {
    unaverageWords(row, above, n);
  } else if (s == 1) {
    uint32_t left = 0;
    for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(left = (row[i] + ((left + above[i]) >> 1)) & 0xff);
  } else {
    const size_t lead = s < n ? s : n;
    for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + (above[i] >> 1));
    for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - s] + above[i]) >> 1));
  }
}

void unpaeth(uint8_t* row, const uint8_t* above, size_t n, size_t s, size_t shape) {
  switch (shape) {
    case 1:
      return unpaethPixels<1>(row, above, n);
    case 3:
      return unpaethPixels<3>(row, above, n);
    case 4:
      return unpaethPixels<4>(row, above, n);
    default:
      return unpaethBytes(row, above, n, s);
  }
}

// shape is the stride when the row is a whole number of pixels (every row of a
// PNG of 8 bits or more a pixel), which the loops of a pixel a step need, and 0
// otherwise, which takes the loops of a byte a step.
void unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t n, size_t s, size_t shape) {
  const bool wordPixels = shape == 4;
  switch (filter) {
    case kPngFilterSub:
      return unfilterSub(row, n, s, wordPixels);
    case kPngFilterUp:
      if (above) unfilterUp(row, above, n);
      return;
    case kPngFilterAverage:
      return unaverage(row, above, n, s, wordPixels);
    case kPngFilterPaeth:
      // With no row above, the predictor is always the byte to the left.
      if (!above) return unfilterSub(row, n, s, wordPixels);
      return unpaeth(row, above, n, s, shape);
    default:
      return;
  }
}

}  // namespace

bool unfilterPass(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride) {
  const uint8_t* above = nullptr;
  uint8_t* line = scanlines;
  const size_t shape = stride != 0 && rowBytes % stride == 0 ? stride : 0;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t filter = line[0];
    if (filter > kPngFilterPaeth) return false;
    uint8_t* row = line + 1;
    unfilterRow(filter, row, above, rowBytes, stride, shape);
    above = row;
    line += rowBytes + 1;
  }
  return true;
}

}  // namespace vuzazo
