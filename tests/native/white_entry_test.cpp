// The white of transparent pixels where the colour table has none, and colour
// tables as short as biClrUsed says, through inspection's walk over built icons:
// the record's white index, its palette entry by entry, and the pixel offset.
// Anything the look at the rows cannot have leaves today's record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/interface/image_file_info.h"
#include "core/ico/inspection_plan.h"
#include "core/ico/inspection_walk.h"
#include "core/ico/white_entry.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/recording_inspection.h"

namespace vuzazo {
namespace {

using fixtures::IconImage;
using fixtures::makeImage;
using fixtures::RecordingInspection;

// A w x w image whose opaque pixels take indices 0 .. used - 1 but `skip`, in
// turn, and whose left column is transparent, stored as index 0.
IconImage image(unsigned w, uint8_t colorCount, unsigned used, int skip = -1) {
  IconImage im = makeImage(w, w, colorCount);
  unsigned next = 0;
  for (unsigned i = 0; i < im.pixels.size(); ++i) {
    if (i % w == 0) {
      im.mask[i] = 1;
      im.pixels[i] = 0;
      continue;
    }
    if (int(next % used) == skip) ++next;
    im.pixels[i] = uint8_t(next++ % used);
  }
  return im;
}
IconImage opaque(IconImage im) {
  im.mask.assign(im.mask.size(), 0);
  return im;
}
IconImage entry(IconImage im, unsigned j, fixtures::Rgbq q) {
  im.palette[j] = q;
  return im;
}

struct WhiteCase {
  const char* what;
  IconImage image;
  size_t cutBy;        // bytes cut from the file's end
  const char* refuse;  // a platform call refused
  int white;           // the white index
  bool madeWhite;      // entry `white` became white
};

TEST(WhiteForTransparency, AnUnusedIndexBecomesWhiteOrTheNearestStandsIn) {
  const WhiteCase cases[] = {
      {"16 colours, index 6 unused", image(9, 16, 16, 6), 0, "", 6, true},
      {"256 colours, the first 100 used", image(20, 0, 100), 0, "", 100, true},
      {"transparent pixels stored as 0, 0 unused", image(8, 16, 16, 0), 0, "", 0, true},
      {"every index used: the nearest to white", entry(image(9, 16, 16), 11, {250, 252, 254, 0}), 0, "", 11, false},
      {"every index used, two as near: the lower",
       entry(entry(image(9, 16, 16), 12, {200, 210, 220, 0}), 3, {220, 210, 200, 0}), 0, "", 3, false},
      {"no transparent pixel: as today", opaque(image(9, 16, 8)), 0, "", 0, false},
      {"white in the table: as today", entry(image(9, 16, 8), 7, {255, 255, 255, 0}), 0, "", 7, false},
      {"the mask cut short: as today", image(9, 16, 8), 1, "", 0, false},
      {"the rows cut short: as today", image(9, 16, 8), 9 * 4 + 20, "", 0, false},
      {"no working memory: as today", image(9, 16, 8), 0, "work", 0, false},
      // A table as long as biClrUsed: the entries after it are free.
      {"5 entries of 256, all used", shortTable(image(10, 0, 5), 5), 0, "", 5, true},
      {"5 entries of 16, white among them", entry(shortTable(image(10, 16, 5), 5), 4, {255, 255, 255, 0}), 0, "", 4,
       false},
      {"3 entries of 16, an index past them used", shortTable(image(10, 16, 5, 3), 3), 0, "", 3, true},
  };
  for (const WhiteCase& c : cases) {
    std::vector<IconImage> images{c.image};
    std::vector<uint8_t> bytes = fixtures::buildIcon(images);
    bytes.resize(bytes.size() - c.cutBy);
    BufferSource file(bytes.data(), bytes.size());
    RecordingInspection platform(c.refuse);
    ASSERT_TRUE(inspectFile(file, platform).ok) << c.what << platform.log;
    EXPECT_EQ(platform.misuse, "") << c.what;
    EXPECT_EQ(platform.workTaken, platform.workReleased) << c.what;
    const uint8_t* r = platform.record.data();
    const uint32_t n = c.image.colorCount == 0 ? 256 : 16;
    const uint32_t stored = uint32_t(c.image.palette.size());
    EXPECT_EQ(loadU32(r + info::kColorCount), n) << c.what;
    EXPECT_EQ(loadU32(r + info::kPixelOffset), images[0].imageOffset + 40 + 4 * stored) << c.what;
    EXPECT_EQ(r[info::kWhiteIndex], c.white) << c.what;
    ASSERT_EQ(loadU16(platform.palette.data() + kLogPaletteCount), n) << c.what;
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t* e = platform.palette.data() + kLogPaletteEntries + 4 * j;
      fixtures::Rgbq q = j < stored ? c.image.palette[j] : fixtures::Rgbq{0, 0, 0, 0};
      if (c.madeWhite && int(j) == c.white) q = {255, 255, 255, 0};
      EXPECT_EQ(std::vector<uint8_t>(e, e + 4), (std::vector<uint8_t>{q[2], q[1], q[0], q[3]}))
          << c.what << ", entry " << j;
    }
  }
}

// The scan alone: which pixels count, at 4 bits high nibble first, and that
// pixels past the width (the row's padding) count for nothing.
TEST(WhiteForTransparency, OnlyOpaquePixelsInsideTheWidthCount) {
  DecodeLayout layout;
  ASSERT_TRUE(planDecode(info::DT_INDEXED16, 3, 2, &layout));
  // Two stored rows of 4 bytes: pixels 1, 2, 3 (and padding 15) and 4, 5, 6 (padding 14).
  const uint8_t bitmap[8] = {0x12, 0x3F, 0xEE, 0xEE, 0x45, 0x6E, 0xEE, 0xEE};
  // Pixel 1 of the first row transparent; the mask's padding bits set.
  const uint8_t mask[8] = {0x5F, 0xFF, 0xFF, 0xFF, 0x1F, 0xFF, 0xFF, 0xFF};
  IndexUse use;
  markOpaqueIndices(layout, 3, 2, bitmap, mask, &use);
  EXPECT_TRUE(use.anyTransparent);
  std::vector<int> used;
  for (int j = 0; j < 256; ++j)
    if (use.used[j]) used.push_back(j);
  EXPECT_EQ(used, (std::vector<int>{1, 3, 4, 5, 6}));
  EXPECT_EQ(placeWhite(nullptr, 16, use).index, 0);
}

}  // namespace
}  // namespace vuzazo
