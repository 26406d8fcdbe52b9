// Opening an icon whose one image is a narrow, smooth gradient: thousands of
// colours in fewer five-bit cells than the palette has entries. The box split
// cannot cut inside a cell, so it leaves entries over; only the top-up fills
// them. Through the core's inspection and decoding walks, the record must come
// with a palette of more distinct colours than the picture has cells, the rows
// must use more of them than there are cells, and the error must stay below what
// one entry a cell would give.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/interface/image_file_info.h"
#include "core/ico/decoding_walk.h"
#include "core/ico/inspection_walk.h"
#include "tests/fuzz/top_up_picture.h"
#include "tests/kit/recording_decoding.h"
#include "tests/kit/recording_inspection.h"

namespace vuzazo {
namespace {

uint32_t cellOf(const uint8_t* px) { return uint32_t(px[0] >> 3) << 10 | uint32_t(px[1] >> 3) << 5 | px[2] >> 3; }

uint32_t distance(const uint8_t* a, const uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return uint32_t(dr * dr + dg * dg + db * db);
}

TEST(TrueColourTopUpOpen, NarrowGradientIconGetsAToppedUpPaletteWithSmallError) {
  const std::vector<uint8_t> file = fuzz::topUpIcon();
  const std::vector<uint8_t> rgba = fuzz::topUpPicture();
  const uint32_t side = fuzz::kTopUpSide;

  BufferSource source(file.data(), file.size());
  fixtures::RecordingInspection inspection;
  ASSERT_TRUE(inspectFile(source, inspection).ok) << inspection.log;
  EXPECT_EQ(inspection.misuse, "");
  EXPECT_TRUE(inspection.reports.empty()) << inspection.log;
  const uint8_t* r = inspection.record.data();
  EXPECT_EQ(loadU32(r + info::kWidth), side);
  EXPECT_EQ(loadU32(r + info::kHeight), side);
  EXPECT_EQ(loadI32(r + info::kDataType), 4);
  EXPECT_EQ(loadU32(r + info::kColorCount) & 0xFFFF, 256u);
  // Opened the true-colour way: both offsets at the block.
  EXPECT_EQ(loadU32(r + info::kPaletteOffset), loadU32(r + info::kPixelOffset));
  ASSERT_EQ(loadU32(r + info::kPalette), fixtures::RecordingInspection::kPalette);
  ASSERT_EQ(inspection.paletteSize(), 256u);

  // The picture is opaque, so laying it over white leaves it as it is.
  std::map<uint32_t, std::array<uint64_t, 4>> cells;
  for (size_t p = 0; p < rgba.size(); p += 4) {
    auto& c = cells[cellOf(&rgba[p])];
    for (int k = 0; k < 3; ++k) c[k] += rgba[p + k];
    ++c[3];
  }
  ASSERT_LT(cells.size(), 256u);

  std::set<std::array<uint8_t, 3>> entries;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t* e = &inspection.palette[4 + 4 * i];
    entries.insert({e[0], e[1], e[2]});
  }
  // A split alone gives at most one entry a cell and black after them.
  EXPECT_GT(entries.size(), cells.size() + 1) << "the palette holds no more colours than a split alone gives";

  fixtures::RecordingDecoding decoding;
  decoding.paletteHandle = fixtures::RecordingInspection::kPalette;
  decoding.logicalPalette = inspection.palette;
  decoding.keepRow = [](uint32_t width) { return width; };
  ASSERT_EQ(decodeRows(source, inspection.record.data(), decoding), 1) << decoding.log;
  ASSERT_EQ(decoding.rows.size(), side);

  std::set<uint8_t> used;
  uint64_t error = 0, cellError = 0;
  uint32_t worst = 0;
  for (uint32_t l = 0; l < side; ++l) {
    const uint32_t y = decoding.numbers[l];
    ASSERT_LT(y, side);
    ASSERT_EQ(decoding.rows[l].size(), side);
    for (uint32_t x = 0; x < side; ++x) {
      const uint8_t* px = &rgba[(size_t(y) * side + x) * 4];
      const uint8_t index = decoding.rows[l][x];
      used.insert(index);
      const uint32_t d = distance(px, &inspection.palette[4 + 4 * size_t(index)]);
      error += d;
      worst = d > worst ? d : worst;
      const auto& c = cells[cellOf(px)];
      const uint8_t mean[3] = {uint8_t((c[0] + c[3] / 2) / c[3]), uint8_t((c[1] + c[3] / 2) / c[3]),
                               uint8_t((c[2] + c[3] / 2) / c[3])};
      cellError += distance(px, mean);
    }
  }
  EXPECT_GT(used.size(), cells.size()) << "the rows use no more entries than a split alone gives";
  EXPECT_LT(error, cellError) << "error " << error << " against one entry a cell " << cellError;
  // No pixel farther from its entry than the far corner of its cell.
  EXPECT_LE(worst, 3u * 7 * 7);
}

}  // namespace
}  // namespace vuzazo
