// The Paeth predictor chosen by masks against the textbook one of branches,
// over every byte to the left, above and above left.
#include "core/image/png_unfilter.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace vuzazo
