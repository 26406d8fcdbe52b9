#include "core/dialogs/chooser_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/common/bytes.h"
#include "tests/kit/icon_builder.h"

namespace vuzazo {
namespace {

using fixtures::IconImage;

IconDirEntry entryOf(const IconImage& image) {
  return {image.width, image.height, image.colorCount, 0, 0, 0, 0, 0};
}

// The image's block as the chooser reads it: plan.blockLength bytes from the
// image's offset, zeros where the file has no more.
std::vector<uint8_t> readBlock(const IconImage& image, IconBlockPlan* plan) {
  const std::vector<uint8_t> stored = fixtures::buildImageBlock(image);
  uint8_t header[kBitmapHeaderSize] = {};
  std::memcpy(header, stored.data(), kBitmapHeaderSize);
  *plan = planIconBlock(entryOf(image), header);
  std::vector<uint8_t> block(plan->drawable ? plan->blockLength : 0, 0);
  std::memcpy(block.data(), stored.data(), std::min(block.size(), stored.size()));
  return block;
}

// Pixel (x, y), counted from the top, of a prepared block: its colour index.
unsigned indexAt(const IconBlockPlan& plan, const std::vector<uint8_t>& block, unsigned x, unsigned y) {
  const uint8_t* row = block.data() + plan.bitmapOffset + (plan.height - 1 - y) * plan.colorRow;
  switch (plan.depth) {
    case IcoDepth::Bits8:
      return row[x];
    case IcoDepth::Bits4:
      return (x % 2) ? row[x / 2] & 0x0f : row[x / 2] >> 4;
    case IcoDepth::Bits1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    default:
      return 999;
  }
}

struct PlanCase {
  const char* name;
  unsigned w, h;
  uint8_t colorCount;
  uint16_t biBitCount;
  uint32_t biSize;
  bool drawable;
  IcoDepth depth;
  uint32_t colorRow, maskRow, bitmapOffset, blockLength;
};

TEST(ChooserImage, PlanSizesTheBlockByTheDepthOfTheSharedRule) {
  const PlanCase cases[] = {
      {"16 colours 32x32", 32, 32, 16, 4, 40, true, IcoDepth::Bits4, 16, 4, 104, 104 + 2 * 32 * 16},
      {"2 colours 32x32", 32, 32, 2, 1, 40, true, IcoDepth::Bits1, 4, 4, 48, 48 + 2 * 32 * 4},
      {"256 colours 32x32", 32, 32, 0, 8, 40, true, IcoDepth::Bits8, 32, 4, 1064, 1064 + 2 * 32 * 32},
      {"256 colours, bit count 0", 48, 48, 0, 0, 40, true, IcoDepth::Bits8, 48, 8, 1064, 1064 + 2 * 48 * 48},
      {"16 colours, bit count 0", 5, 3, 16, 0, 40, true, IcoDepth::Bits4, 4, 4, 104, 104 + 2 * 3 * 4},
      {"1x1 16 colours", 1, 1, 16, 4, 40, true, IcoDepth::Bits4, 4, 4, 104, 112},
      {"largest, 256 colours", 255, 255, 0, 8, 40, true, IcoDepth::Bits8, 256, 32, 1064, 1064 + 2 * 255 * 256},
      {"largest, 16 colours", 255, 255, 16, 4, 40, true, IcoDepth::Bits4, 128, 32, 104, 104 + 2 * 255 * 128},
      {"largest, 2 colours", 255, 255, 2, 1, 40, true, IcoDepth::Bits1, 32, 32, 48, 48 + 2 * 255 * 32},
      // The bitmap header's own bit count wins over a colour count that disagrees.
      {"says 16 colours, stores 8 bits", 16, 16, 16, 8, 40, true, IcoDepth::Bits8, 16, 4, 1064, 1064 + 2 * 16 * 16},
      {"says 2 colours, stores 4 bits", 16, 16, 2, 4, 40, true, IcoDepth::Bits4, 8, 4, 104, 104 + 2 * 16 * 8},
      {"colour count 8, 4 bits", 16, 16, 8, 4, 40, true, IcoDepth::Bits4, 8, 4, 104, 360},
      {"colour count 8, bit count 0", 16, 16, 8, 0, 40, true, IcoDepth::Bits4, 8, 4, 104, 360},
      // Not drawn: the place stays empty.
      {"true colour 32 bits", 16, 16, 0, 32, 40, false, IcoDepth::Unsupported, 0, 0, 0, 0},
      {"true colour 24 bits", 16, 16, 0, 24, 40, false, IcoDepth::Unsupported, 0, 0, 0, 0},
      {"unknown colour count", 16, 16, 5, 0, 40, false, IcoDepth::Unsupported, 0, 0, 0, 0},
      {"header of 108 bytes", 16, 16, 16, 4, 108, false, IcoDepth::Bits4, 0, 0, 0, 0},
      {"compressed image", 16, 16, 0, 0x4e50, 0x474e5089, false, IcoDepth::Unsupported, 0, 0, 0, 0},
      {"width 0", 0, 16, 16, 4, 40, false, IcoDepth::Bits4, 0, 0, 0, 0},
      {"height 0", 16, 0, 16, 4, 40, false, IcoDepth::Bits4, 0, 0, 0, 0},
  };
  for (const PlanCase& c : cases) {
    uint8_t header[kBitmapHeaderSize] = {};
    storeU32(header + kBiSize, c.biSize);
    storeU16(header + kBiBitCount, c.biBitCount);
    const IconDirEntry entry{static_cast<uint8_t>(c.w), static_cast<uint8_t>(c.h), c.colorCount, 0, 0, 0, 0, 0};
    const IconBlockPlan plan = planIconBlock(entry, header);
    EXPECT_EQ(plan.drawable, c.drawable) << c.name;
    EXPECT_EQ(plan.depth, c.depth) << c.name;
    if (!c.drawable) continue;
    EXPECT_EQ(plan.colorRow, c.colorRow) << c.name;
    EXPECT_EQ(plan.maskRow, c.maskRow) << c.name;
    EXPECT_EQ(plan.bitmapOffset, c.bitmapOffset) << c.name;
    EXPECT_EQ(plan.maskOffset, c.bitmapOffset + c.h * c.colorRow) << c.name;
    EXPECT_EQ(plan.blockLength, c.blockLength) << c.name;
  }
}

TEST(ChooserImage, WhiteIndexIsTheFirstWhiteEntryElseTheLast) {
  std::vector<fixtures::Rgbq> table = fixtures::distinctPalette(16);
  auto flat = [&] {
    std::vector<uint8_t> out;
    for (const auto& q : table) out.insert(out.end(), q.begin(), q.end());
    return out;
  };
  EXPECT_EQ(chooserWhiteIndex(flat().data(), 16), 15);
  table[9] = {255, 255, 255, 0};
  table[3] = {255, 255, 255, 7};  // the reserved byte does not count
  EXPECT_EQ(chooserWhiteIndex(flat().data(), 16), 3);
  table[3] = {255, 254, 255, 0};  // nearly white is not white
  EXPECT_EQ(chooserWhiteIndex(flat().data(), 16), 9);

  table = fixtures::distinctPalette(256);
  EXPECT_EQ(chooserWhiteIndex(flat().data(), 256), 255);
  table[200] = {255, 255, 255, 0};
  EXPECT_EQ(chooserWhiteIndex(flat().data(), 256), 200);
}

// A checkerboard of transparent pixels over the builder's pattern, for each depth
// and for widths whose rows carry padding.
TEST(ChooserImage, TransparentPixelsTakeTheWhiteIndexOrBitOneAndOthersKeepTheirs) {
  struct Case {
    const char* name;
    unsigned w, h;
    uint8_t colorCount;
    int whiteAt;  // -1: none
    unsigned expectedWhite;
  };
  const Case cases[] = {
      {"16 colours with white", 5, 3, 16, 6, 6},    {"16 colours, no white", 5, 3, 16, -1, 15},
      {"16 colours, even width", 32, 4, 16, 0, 0},  {"256 colours with white", 7, 2, 0, 77, 77},
      {"256 colours, no white", 33, 3, 0, -1, 255}, {"2 colours", 9, 3, 2, -1, 1},
      {"2 colours, white at 0", 40, 2, 2, 0, 1},
  };
  for (const Case& c : cases) {
    IconImage image = fixtures::makeImage(c.w, c.h, c.colorCount);
    if (c.whiteAt >= 0) image.palette[c.whiteAt] = {255, 255, 255, 0};
    for (unsigned y = 0; y < c.h; ++y)
      for (unsigned x = 0; x < c.w; ++x) image.mask[y * c.w + x] = (x + y) % 2;
    IconBlockPlan plan;
    std::vector<uint8_t> block = readBlock(image, &plan);
    ASSERT_TRUE(plan.drawable) << c.name;
    ASSERT_TRUE(prepareIconBlock(plan, block.data(), block.size())) << c.name;
    for (unsigned y = 0; y < c.h; ++y)
      for (unsigned x = 0; x < c.w; ++x) {
        const unsigned expected = image.transparent(x, y) ? c.expectedWhite : image.pixel(x, y);
        ASSERT_EQ(indexAt(plan, block, x, y), expected) << c.name << " at (" << x << ", " << y << ")";
      }
    // The mask itself and the colour table are left as they were.
    const std::vector<uint8_t> stored = fixtures::buildImageBlock(image);
    EXPECT_EQ(0, std::memcmp(block.data() + kBitmapHeaderSize, stored.data() + kBitmapHeaderSize,
                             plan.bitmapOffset - kBitmapHeaderSize))
        << c.name;
    EXPECT_EQ(0, std::memcmp(block.data() + plan.maskOffset, stored.data() + plan.maskOffset,
                             c.h * plan.maskRow))
        << c.name;
  }
}

TEST(ChooserImage, MaskReachesThePaddingOfEachRowAndNothingElse) {
  // 5 pixels of 4 bits: rows of 4 bytes, nibbles 5 to 7 are padding. Mask bits
  // beyond the row's 8 nibbles must change nothing.
  IconImage image = fixtures::makeImage(5, 2, 16);
  IconBlockPlan plan;
  std::vector<uint8_t> block = readBlock(image, &plan);
  ASSERT_TRUE(plan.drawable);
  uint8_t* bitmap = block.data() + plan.bitmapOffset;
  bitmap[2] = 0x12;  // stored row 0: nibbles 4 (a pixel) and 5 (padding)
  bitmap[3] = 0x34;  // nibbles 6 and 7, padding
  uint8_t* mask = block.data() + plan.maskOffset;
  mask[0] = 0x04;  // bit for nibble 5
  mask[1] = 0xff;  // nibbles 8 to 15: beyond the row
  ASSERT_TRUE(prepareIconBlock(plan, block.data(), block.size()));
  EXPECT_EQ(bitmap[2], 0x1f);  // white index 15 in the low nibble only
  EXPECT_EQ(bitmap[3], 0x34);
  EXPECT_EQ(bitmap[plan.colorRow], fixtures::buildImageBlock(image)[plan.bitmapOffset + plan.colorRow]);

  // 8 bits, width 5: bytes 5 to 7 of a row are padding and are masked too.
  IconImage wide = fixtures::makeImage(5, 1, 0);
  block = readBlock(wide, &plan);
  block[plan.bitmapOffset + 6] = 0x42;
  block[plan.bitmapOffset + 7] = 0x43;
  block[plan.maskOffset] = 0x02;  // pixel 6
  ASSERT_TRUE(prepareIconBlock(plan, block.data(), block.size()));
  EXPECT_EQ(block[plan.bitmapOffset + 6], 255);
  EXPECT_EQ(block[plan.bitmapOffset + 7], 0x43);
}

TEST(ChooserImage, HeaderCopyDescribesExactlyWhatIsDrawn) {
  const IconImage image = fixtures::makeImage(20, 10, 16);
  std::vector<uint8_t> stored = fixtures::buildImageBlock(image);
  storeU16(stored.data() + kBiBitCount, 0);  // as some writers leave it: the colour count decides
  uint8_t header[kBitmapHeaderSize];
  std::memcpy(header, stored.data(), kBitmapHeaderSize);
  const IconBlockPlan plan = planIconBlock(entryOf(image), header);
  ASSERT_TRUE(plan.drawable);
  std::vector<uint8_t> block = stored;
  block.resize(plan.blockLength, 0);  // the chooser reads 2 H S bytes of rows, more than the block holds
  // What a hostile file may claim about the block: none of it may reach the draw.
  storeU32(block.data() + kBiWidth, 5000);
  storeU32(block.data() + kBiHeight, 0xfffffff0u);
  storeU16(block.data() + kBiPlanes, 0);
  storeU32(block.data() + kBiCompression, 1);  // run-length coded
  storeU32(block.data() + kBiClrUsed, 4000);
  ASSERT_TRUE(prepareIconBlock(plan, block.data(), block.size()));
  EXPECT_EQ(loadU32(block.data() + kBiSize), 40u);
  EXPECT_EQ(loadU32(block.data() + kBiWidth), 20u);
  EXPECT_EQ(loadU32(block.data() + kBiHeight), 20u);
  EXPECT_EQ(loadU16(block.data() + kBiPlanes), 1u);
  EXPECT_EQ(loadU16(block.data() + kBiBitCount), 4u);
  EXPECT_EQ(loadU32(block.data() + kBiCompression), 0u);
  EXPECT_EQ(loadU32(block.data() + kBiClrUsed), 0u);
}

TEST(ChooserImage, ABlockReadShortIsDrawnFromItsZeros) {
  IconImage image = fixtures::makeImage(16, 16, 16);
  image.mask.assign(16 * 16, 1);
  IconBlockPlan plan;
  std::vector<uint8_t> block = readBlock(image, &plan);
  // The file ends half-way through the colour bitmap: its top rows and the
  // whole mask are zeros, so every pixel is opaque and the missing ones index 0.
  const size_t kept = plan.bitmapOffset + 8 * plan.colorRow;
  std::fill(block.begin() + static_cast<long>(kept), block.end(), 0);
  ASSERT_TRUE(prepareIconBlock(plan, block.data(), block.size()));
  for (unsigned y = 0; y < 16; ++y)
    for (unsigned x = 0; x < 16; ++x)
      ASSERT_EQ(indexAt(plan, block, x, y), y < 8 ? 0u : image.pixel(x, y)) << x << ", " << y;
}

TEST(ChooserImage, RefusesABlockShorterThanItsPlanOrAPlanNotDrawn) {
  IconImage image = fixtures::makeImage(8, 8, 0);
  IconBlockPlan plan;
  std::vector<uint8_t> block = readBlock(image, &plan);
  const std::vector<uint8_t> before = block;
  EXPECT_FALSE(prepareIconBlock(plan, block.data(), block.size() - 1));
  IconBlockPlan notDrawn = plan;
  notDrawn.drawable = false;
  EXPECT_FALSE(prepareIconBlock(notDrawn, block.data(), block.size()));
  EXPECT_EQ(block, before);
}

}  // namespace
}  // namespace vuzazo
