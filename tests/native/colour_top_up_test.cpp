// The reduction of a picture whose 5-bit cells are fewer than its entries: the
// split leaves entries over and the top-up fills them with the costliest
// colours. The palette must use them: its error below what one entry a cell
// (its colours' mean) would give, and no pixel past its cell's far corner.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/image/colour_reduction.h"
#include "tests/fuzz/top_up_picture.h"

namespace {

using namespace vuzazo;

uint32_t distance(const uint8_t* a, const uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return uint32_t(dr * dr + dg * dg + db * db);
}

TEST(ColourTopUp, NarrowGradientFillsThePaletteAndBeatsOneEntryACell) {
  const std::vector<uint8_t> rgba = fuzz::topUpPicture();
  const uint32_t pixels = uint32_t(rgba.size() / 4);
  std::vector<uint8_t> work(reductionWorkBytes(pixels)), indices(pixels);
  ReducedPalette palette;
  ReductionResult result;
  ASSERT_TRUE(
      reduceColours(rgba.data(), pixels, work.data(), uint32_t(work.size()), &palette, indices.data(), &result));
  EXPECT_EQ(result.distinctColours, pixels);
  EXPECT_FALSE(result.exact);
  ASSERT_EQ(palette.size, kReducedPaletteSize);

  // One entry a 5-bit cell, at its colours' mean: the split alone at best.
  std::map<uint32_t, std::array<uint64_t, 4>> cells;
  for (uint32_t p = 0; p < pixels; ++p) {
    const uint8_t* px = &rgba[size_t(p) * 4];
    auto& c = cells[uint32_t(px[0] >> 3) << 10 | uint32_t(px[1] >> 3) << 5 | uint32_t(px[2] >> 3)];
    for (int k = 0; k < 3; ++k) c[k] += px[k];
    ++c[3];
  }
  ASSERT_LT(cells.size(), kReducedPaletteSize);
  uint64_t cellError = 0, error = 0;
  uint32_t worst = 0;
  for (uint32_t p = 0; p < pixels; ++p) {
    const uint8_t* px = &rgba[size_t(p) * 4];
    const auto& c = cells[uint32_t(px[0] >> 3) << 10 | uint32_t(px[1] >> 3) << 5 | uint32_t(px[2] >> 3)];
    const uint8_t mean[3] = {uint8_t((c[0] + c[3] / 2) / c[3]), uint8_t((c[1] + c[3] / 2) / c[3]),
                             uint8_t((c[2] + c[3] / 2) / c[3])};
    cellError += distance(px, mean);
    const uint32_t d = distance(px, palette.rgb[indices[p]]);
    error += d;
    worst = d > worst ? d : worst;
  }
  EXPECT_LT(error, cellError) << "error " << error << " against one entry a cell " << cellError;
  // A pixel never ends farther from its entry than the far corner of its cell.
  EXPECT_LE(worst, 3u * 7 * 7);
}

}  // namespace
