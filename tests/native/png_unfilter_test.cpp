// The Paeth predictor of selects against the textbook one of branches, over
// every byte to the left, above and above left; and whole passes of every
// filter, stride and row length against a byte-at-a-time unfilter written from
// the filters' definitions.
#include "core/image/png_unfilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace vuzazo {
namespace {

uint8_t plainPaeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

TEST(PngUnfilter, PaethPredictorIsThePlainOneForEveryThreeBytes) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (int c = 0; c < 256; ++c)
        if (paethPredictor(a, b, c) != plainPaeth(a, b, c))
          FAIL() << "a " << a << " b " << b << " c " << c << ": " << int(paethPredictor(a, b, c)) << " not "
                 << int(plainPaeth(a, b, c));
}

// The filters as the format defines them, one byte at a time, against a zero
// row above the first and zero bytes left of each row's first pixel.
void plainUnfilter(std::vector<uint8_t>* scanlines, size_t rowBytes, uint32_t rows, size_t stride) {
  std::vector<uint8_t>& s = *scanlines;
  for (uint32_t r = 0; r < rows; ++r) {
    const size_t at = r * (rowBytes + 1) + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= stride ? s[at + i - stride] : 0;
      const int b = r > 0 ? s[at - (rowBytes + 1) + i] : 0;
      const int c = r > 0 && i >= stride ? s[at - (rowBytes + 1) + i - stride] : 0;
      int predictor = 0;
      switch (s[at - 1]) {
        case kPngFilterSub:
          predictor = a;
          break;
        case kPngFilterUp:
          predictor = b;
          break;
        case kPngFilterAverage:
          predictor = (a + b) / 2;
          break;
        case kPngFilterPaeth:
          predictor = plainPaeth(a, b, c);
          break;
        default:
          break;
      }
      s[at + i] = static_cast<uint8_t>(s[at + i] + predictor);
    }
  }
}

// Random bytes under the given filters, one row each (the first row with no
// row above), unfiltered both ways.
void expectPlainUnfilter(std::mt19937* random, const std::vector<uint8_t>& filters, size_t rowBytes, size_t stride) {
  const uint32_t rows = static_cast<uint32_t>(filters.size());
  std::vector<uint8_t> scanlines(rows * (rowBytes + 1));
  for (uint8_t& byte : scanlines) byte = static_cast<uint8_t>((*random)());
  for (uint32_t r = 0; r < rows; ++r) scanlines[r * (rowBytes + 1)] = filters[r];
  std::vector<uint8_t> expected = scanlines;
  plainUnfilter(&expected, rowBytes, rows, stride);
  ASSERT_TRUE(unfilterPass(scanlines.data(), rowBytes, rows, static_cast<uint32_t>(stride)));
  for (size_t i = 0; i < scanlines.size(); ++i)
    ASSERT_EQ(scanlines[i], expected[i]) << "stride " << stride << ", " << rowBytes << " bytes a row, row "
                                         << i / (rowBytes + 1) << " (filter " << int(filters[i / (rowBytes + 1)])
                                         << "), byte " << i % (rowBytes + 1) - 1;
}

// Each filter on the first row and on rows below rows of every filter, at the
// strides of every PNG pixel size, over rows of whole pixels from one pixel up
// (odd counts included, past the words the fast loops take at a time) and rows
// that end inside a pixel, which no PNG holds but the pass must still undo.
TEST(PngUnfilter, EveryFilterAtEveryStrideIsThePlainUnfilter) {
  std::mt19937 random(20240531);
  const size_t strides[] = {1, 2, 3, 4, 6, 8};
  for (const size_t stride : strides) {
    for (size_t pixels = 1; pixels <= 19; ++pixels) {
      std::vector<size_t> extras = {0};
      if (stride > 1) extras.push_back(stride - 1);
      if (stride > 2) extras.push_back(stride / 2);
      for (const size_t extra : extras) {
        const size_t rowBytes = pixels * stride + extra;
        for (uint8_t first = 0; first <= kPngFilterPaeth; ++first) {
          std::vector<uint8_t> filters = {first};
          for (uint8_t above = 0; above <= kPngFilterPaeth; ++above)
            for (uint8_t below = 0; below <= kPngFilterPaeth; ++below) {
              filters.push_back(above);
              filters.push_back(below);
            }
          expectPlainUnfilter(&random, filters, rowBytes, stride);
        }
      }
    }
  }
}

// Rows of one byte value and of the extremes, where a predictor's ties and the
// carries out of a byte's top bit decide the result.
TEST(PngUnfilter, FlatAndExtremeRowsAreThePlainUnfilter) {
  for (const size_t stride : {size_t{1}, size_t{3}, size_t{4}, size_t{6}}) {
    const size_t rowBytes = 7 * stride;
    for (const uint8_t filter : {kPngFilterSub, kPngFilterUp, kPngFilterAverage, kPngFilterPaeth}) {
      for (const uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{0x7f}, uint8_t{0x80}, uint8_t{0xff}}) {
        std::vector<uint8_t> scanlines(4 * (rowBytes + 1), value);
        for (uint32_t r = 0; r < 4; ++r) scanlines[r * (rowBytes + 1)] = filter;
        std::vector<uint8_t> expected = scanlines;
        plainUnfilter(&expected, rowBytes, 4, stride);
        ASSERT_TRUE(unfilterPass(scanlines.data(), rowBytes, 4, static_cast<uint32_t>(stride)));
        EXPECT_EQ(scanlines, expected) << "stride " << stride << ", filter " << int(filter) << ", value " << int(value);
      }
    }
  }
}

}  // namespace
}  // namespace vuzazo
