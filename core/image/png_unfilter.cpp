#include "core/image/png_unfilter.h"

namespace vuzazo {

namespace {

// Paeth is the costly filter and the one encoders pick most for icons' smooth
// shading; the common pixel sizes (palette or grey bytes, RGB, RGBA) get their
// own loops with the stride known, kStride 0 takes it at run time. The module
// is kept small, so the other filters share one loop each.
template <uint32_t kStride>
void unpaeth(uint8_t* row, const uint8_t* above, size_t n, size_t runtimeStride) {
  const size_t s = kStride != 0 ? kStride : runtimeStride;
  for (size_t i = s; i < n; ++i)
    row[i] = static_cast<uint8_t>(row[i] + paethPredictor(row[i - s], above[i], above[i - s]));
}

void unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t n, size_t s) {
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
      if (!above) {
        // With no row above, the predictor is always the byte to the left.
        for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - s]);
        break;
      }
      for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      switch (s) {
        case 1:
          unpaeth<1>(row, above, n, s);
          break;
        case 3:
          unpaeth<3>(row, above, n, s);
          break;
        case 4:
          unpaeth<4>(row, above, n, s);
          break;
        default:
          unpaeth<0>(row, above, n, s);
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace

bool unfilterPass(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride) {
  const uint8_t* above = nullptr;
  uint8_t* line = scanlines;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t filter = line[0];
    if (filter > kPngFilterPaeth) return false;
    uint8_t* row = line + 1;
    unfilterRow(filter, row, above, rowBytes, stride);
    above = row;
    line += rowBytes + 1;
  }
  return true;
}

}  // namespace vuzazo
