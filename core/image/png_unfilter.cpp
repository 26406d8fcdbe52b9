#include "core/image/png_unfilter.h"

#include <cstdlib>

namespace vuzazo {

namespace {

inline uint8_t paethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// The stride is a template argument so that the common pixel sizes get loops the
// compiler can unroll; kStride 0 takes it at run time.
template <uint32_t kStride>
void unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t n, uint32_t runtimeStride) {
  const size_t s = kStride != 0 ? kStride : runtimeStride;
  const size_t lead = s < n ? s : n;
  switch (filter) {
    case kPngFilterSub:
      for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - s]);
      break;
    case kPngFilterUp:
      if (above)
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      break;
    case kPngFilterAverage:
      if (above) {
        for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + (above[i] >> 1));
        for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - s] + above[i]) >> 1));
      } else {
        for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - s] >> 1));
      }
      break;
    case kPngFilterPaeth:
      if (above) {
        for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
        for (size_t i = s; i < n; ++i)
          row[i] = static_cast<uint8_t>(row[i] + paethPredictor(row[i - s], above[i], above[i - s]));
      } else {
        // With no row above, the predictor is always the byte to the left.
        for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - s]);
      }
      break;
    default: break;
  }
}

template <uint32_t kStride>
bool unfilterRows(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride) {
  const uint8_t* above = nullptr;
  uint8_t* line = scanlines;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t filter = line[0];
    if (filter > kPngFilterPaeth) return false;
    uint8_t* row = line + 1;
    unfilterRow<kStride>(filter, row, above, rowBytes, stride);
    above = row;
    line += rowBytes + 1;
  }
  return true;
}

}  // namespace

bool unfilterPass(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride) {
  switch (stride) {
    case 1: return unfilterRows<1>(scanlines, rowBytes, rows, stride);
    case 2: return unfilterRows<2>(scanlines, rowBytes, rows, stride);
    case 3: return unfilterRows<3>(scanlines, rowBytes, rows, stride);
    case 4: return unfilterRows<4>(scanlines, rowBytes, rows, stride);
    case 6: return unfilterRows<6>(scanlines, rowBytes, rows, stride);
    case 8: return unfilterRows<8>(scanlines, rowBytes, rows, stride);
    default: return unfilterRows<0>(scanlines, rowBytes, rows, stride);
  }
}

}  // namespace vuzazo
