#include "core/dialogs/chooser_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/dialogs/chooser_read.h"
#include "tests/kit/icon_builder.h"

namespace vuzazo {
namespace {

using fixtures::IconImage;

DirectoryEntry entryOf(const IconImage& image) {
  return directoryEntry(0, {image.width, image.height, image.colorCount, 0, 0, 0, 0, 0});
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

// The bitmap drawn over white from an unprepared block: its header, then every
// pixel white where transparent, the table's colour where opaque (black for an
// index past the image's palette) and zero padding; the block is not touched.
void expectDrawnOverWhite(const IconImage& image, const IconBlockPlan& plan, const std::vector<uint8_t>& block,
                          const std::string& what) {
  const std::vector<uint8_t> before = block;
  const uint32_t row = (3 * plan.width + 3) & ~3u;
  ASSERT_EQ(plan.whiteRow, row) << what;
  ASSERT_EQ(plan.whiteLength, kBitmapHeaderSize + row * plan.height) << what;
  std::vector<uint8_t> dib(plan.whiteLength + 1, 0xA5);
  EXPECT_FALSE(writeOverWhiteDib(plan, block.data(), block.size(), dib.data(), plan.whiteLength - 1)) << what;
  EXPECT_FALSE(writeOverWhiteDib(plan, block.data(), block.size() - 1, dib.data(), plan.whiteLength)) << what;
  EXPECT_TRUE(std::all_of(dib.begin(), dib.end(), [](uint8_t b) { return b == 0xA5; })) << what;
  ASSERT_TRUE(writeOverWhiteDib(plan, block.data(), block.size(), dib.data(), plan.whiteLength)) << what;
  EXPECT_EQ(dib[plan.whiteLength], 0xA5) << what << ": written past the bitmap";
  EXPECT_EQ(block, before) << what;
  EXPECT_EQ(loadU32(dib.data() + kBiSize), 40u) << what;
  EXPECT_EQ(loadI32(dib.data() + kBiWidth), static_cast<int32_t>(plan.width)) << what;
  EXPECT_EQ(loadI32(dib.data() + kBiHeight), static_cast<int32_t>(plan.height)) << what;
  EXPECT_EQ(loadU16(dib.data() + kBiPlanes), 1u) << what;
  EXPECT_EQ(loadU16(dib.data() + kBiBitCount), 24u) << what;
  EXPECT_EQ(loadU32(dib.data() + kBiCompression), 0u) << what;
  EXPECT_EQ(loadU32(dib.data() + kBiClrUsed), 0u) << what;
  for (unsigned y = 0; y < plan.height; ++y) {
    const uint8_t* r = dib.data() + kBitmapHeaderSize + (plan.height - 1 - y) * row;
    for (unsigned x = 0; x < plan.width; ++x) {
      fixtures::Rgbq want = {255, 255, 255, 0};
      if (!image.transparent(x, y))
        want = image.pixel(x, y) < image.palette.size() ? image.palette[image.pixel(x, y)] : fixtures::Rgbq{};
      ASSERT_TRUE(r[3 * x] == want[0] && r[3 * x + 1] == want[1] && r[3 * x + 2] == want[2])
          << what << " at (" << x << ", " << y << ")";
    }
    for (unsigned k = 3 * plan.width; k < row; ++k) ASSERT_EQ(r[k], 0) << what << ": padding of row " << y;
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
    const IconBlockPlan plan = planIconBlock(directoryEntry(0, entry), header);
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
// and for widths whose rows carry padding. With a white entry (and at 1 bit) the
// file's own bitmap is drawn, transparent pixels in the white index or bit 1; a
// 16- or 256-colour table without white is drawn over white instead.
TEST(ChooserImage, TransparentPixelsTakeTheWhiteIndexOrBitOneOrAreDrawnOverWhite) {
  struct Case {
    const char* name;
    unsigned w, h;
    uint8_t colorCount;
    int whiteAt;  // -1: none
    bool overWhite;
    unsigned expectedWhite;  // the index transparent pixels take when not over white
  };
  const Case cases[] = {
      {"16 colours with white", 5, 3, 16, 6, false, 6},   {"16 colours, no white", 5, 3, 16, -1, true, 0},
      {"16 colours, even width", 32, 4, 16, 0, false, 0}, {"256 colours with white", 7, 2, 0, 77, false, 77},
      {"256 colours, no white", 33, 3, 0, -1, true, 0},   {"2 colours", 9, 3, 2, -1, false, 1},
      {"2 colours, white at 0", 40, 2, 2, 0, false, 1},
  };
  for (const Case& c : cases) {
    IconImage image = fixtures::makeImage(c.w, c.h, c.colorCount);
    if (c.whiteAt >= 0) image.palette[c.whiteAt] = {255, 255, 255, 0};
    for (unsigned y = 0; y < c.h; ++y)
      for (unsigned x = 0; x < c.w; ++x) image.mask[y * c.w + x] = (x + y) % 2;
    IconBlockPlan plan;
    std::vector<uint8_t> block = readBlock(image, &plan);
    ASSERT_TRUE(plan.drawable) << c.name;
    ASSERT_EQ(drawsOverWhite(plan, block.data(), block.size()), c.overWhite) << c.name;
    if (c.overWhite) {
      expectDrawnOverWhite(image, plan, block, c.name);
      continue;
    }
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
    EXPECT_EQ(0, std::memcmp(block.data() + plan.maskOffset, stored.data() + plan.maskOffset, c.h * plan.maskRow))
        << c.name;
  }
}

// Over white is only for a transparent pixel with no white to paint it in: a
// table without white but every pixel opaque, or transparent bits only over row
// padding, is drawn from the file's bitmap; a white entry among the stored ones
// keeps the bitmap too, even one near the end of a full table.
TEST(ChooserImage, OverWhiteOnlyWhereATransparentPixelHasNoWhiteEntry) {
  IconImage opaque = fixtures::makeImage(6, 4, 16);
  IconImage whiteLast = fixtures::makeImage(6, 4, 0);
  whiteLast.palette[255] = {255, 255, 255, 0};
  whiteLast.mask[7] = 1;
  IconImage nearlyWhite = fixtures::makeImage(6, 4, 0);
  nearlyWhite.palette[255] = {254, 255, 255, 0};
  nearlyWhite.mask[7] = 1;
  IconImage oneCorner = fixtures::makeImage(6, 4, 16);
  oneCorner.mask[6 * 4 - 1] = 1;  // the last pixel only: the scan reaches it
  const struct {
    const char* name;
    const IconImage* image;
    bool overWhite;
  } cases[] = {{"no white, all opaque", &opaque, false},
               {"white at 255", &whiteLast, false},
               {"nearly white at 255", &nearlyWhite, true},
               {"no white, one transparent pixel", &oneCorner, true}};
  for (const auto& c : cases) {
    IconBlockPlan plan;
    std::vector<uint8_t> block = readBlock(*c.image, &plan);
    EXPECT_EQ(drawsOverWhite(plan, block.data(), block.size()), c.overWhite) << c.name;
    EXPECT_FALSE(drawsOverWhite(plan, block.data(), block.size() - 1)) << c.name << ": a block short of its plan";
  }
}

// The colours the chooser draws for a block read for the plan, top row first:
// over white, or the prepared bitmap through the block's own table.
std::vector<fixtures::Rgbq> drawnColours(const IconBlockPlan& plan, std::vector<uint8_t> block) {
  std::vector<fixtures::Rgbq> out;
  if (drawsOverWhite(plan, block.data(), block.size())) {
    std::vector<uint8_t> dib(plan.whiteLength);
    if (!writeOverWhiteDib(plan, block.data(), block.size(), dib.data(), dib.size())) return out;
    for (unsigned y = 0; y < plan.height; ++y)
      for (unsigned x = 0; x < plan.width; ++x) {
        const uint8_t* p = dib.data() + kBitmapHeaderSize + (plan.height - 1 - y) * plan.whiteRow + 3 * x;
        out.push_back({p[0], p[1], p[2], 0});
      }
    return out;
  }
  if (!prepareIconBlock(plan, block.data(), block.size())) return out;
  for (unsigned y = 0; y < plan.height; ++y)
    for (unsigned x = 0; x < plan.width; ++x) {
      const uint8_t* q = block.data() + kBitmapHeaderSize + kRgbQuadSize * indexAt(plan, block, x, y);
      out.push_back({q[0], q[1], q[2], 0});
    }
  return out;
}

// A table as long as biClrUsed says, when that is less than the depth's: the
// rows follow its last entry in the file, the block keeps them where a full
// table would put them, and an index past the table is black. A biClrUsed of 0
// or of the depth's count or more is a full table, as it always was.
TEST(ChooserImage, ATableShortenedByColoursUsedIsReadAsTheFileLaysItOut) {
  struct Case {
    const char* name;
    uint8_t colorCount;
    uint32_t clrUsed;
    unsigned tableLength;  // entries the file stores
    int whiteAt;           // -1: none
    uint32_t storedEntries;
    bool overWhite;
  };
  const Case cases[] = {
      {"256 colours, 5 used, white among them", 0, 5, 5, 2, 5, false},
      {"256 colours, 5 used, no white", 0, 5, 5, -1, 5, true},
      {"256 colours, 255 used, no white", 0, 255, 255, -1, 255, true},
      {"16 colours, 3 used, no white", 16, 3, 3, -1, 3, true},
      {"16 colours, 1 used, white", 16, 1, 1, 0, 1, false},
      {"256 colours, 0 used: all", 0, 0, 256, 40, 256, false},
      {"256 colours, 256 used", 0, 256, 256, -1, 256, true},
      {"256 colours, 300 used: all", 0, 300, 256, 40, 256, false},
      {"16 colours, 16 used", 16, 16, 16, -1, 16, true},
      {"16 colours, 99 used: all", 16, 99, 16, 3, 16, false},
  };
  for (const Case& c : cases) {
    IconImage image = fixtures::makeImage(11, 6, c.colorCount);  // every index the depth has, so some past the table
    image.biClrUsed = c.clrUsed;
    image.palette.resize(c.tableLength);
    if (c.whiteAt >= 0) image.palette[c.whiteAt] = {255, 255, 255, 0};
    for (unsigned i = 0; i < image.mask.size(); i += 4) image.mask[i] = 1;
    const std::vector<uint8_t> file = fixtures::buildIcon({image});
    const std::vector<uint8_t> stored = fixtures::buildImageBlock(image);

    BufferSource source(file.data(), file.size());
    IconStart start;
    ASSERT_TRUE(readIconStart(source, 0, &start)) << c.name;
    const IconBlockPlan& plan = start.plan;
    ASSERT_TRUE(plan.drawable) << c.name;
    EXPECT_EQ(plan.storedEntries, c.storedEntries) << c.name;
    EXPECT_EQ(plan.bitmapOffset, kBitmapHeaderSize + 4 * plan.tableEntries) << c.name;
    std::vector<uint8_t> block(plan.blockLength, 0);
    readIconBlock(source, start, block.data());

    // Header and stored entries, zeros to the table's end, then the rows the file
    // holds after its stored entries (the chooser reads 2 H S bytes of rows, more
    // than the file's mask has: zeros after the file's end).
    const size_t storedTable = kBitmapHeaderSize + 4 * c.tableLength;
    auto zero = [](uint8_t b) { return b == 0; };
    EXPECT_EQ(0, std::memcmp(block.data(), stored.data(), storedTable)) << c.name;
    EXPECT_TRUE(std::all_of(block.begin() + static_cast<long>(storedTable),
                            block.begin() + static_cast<long>(plan.bitmapOffset), zero))
        << c.name;
    const size_t rows = stored.size() - storedTable;
    ASSERT_LE(rows, plan.blockLength - plan.bitmapOffset) << c.name;
    EXPECT_EQ(0, std::memcmp(block.data() + plan.bitmapOffset, stored.data() + storedTable, rows)) << c.name;
    EXPECT_TRUE(std::all_of(block.begin() + static_cast<long>(plan.bitmapOffset + rows), block.end(), zero)) << c.name;

    EXPECT_EQ(drawsOverWhite(plan, block.data(), block.size()), c.overWhite) << c.name;
    const std::vector<fixtures::Rgbq> drawn = drawnColours(plan, block);
    ASSERT_EQ(drawn.size(), size_t{11} * 6) << c.name;
    for (unsigned y = 0; y < 6; ++y)
      for (unsigned x = 0; x < 11; ++x) {
        fixtures::Rgbq want = {255, 255, 255, 0};
        if (!image.transparent(x, y))
          want = image.pixel(x, y) < c.tableLength ? image.palette[image.pixel(x, y)] : fixtures::Rgbq{};
        want[3] = 0;
        ASSERT_EQ(drawn[y * 11 + x], want) << c.name << " at (" << x << ", " << y << ")";
      }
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
  EXPECT_FALSE(drawsOverWhite(plan, block.data(), block.size())) << "no pixel of the image is transparent";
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
