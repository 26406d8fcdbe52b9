#include "core/ico/row_convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/interface/image_file_info.h"
#include "core/ico/ico_layout.h"
#include "tests/kit/icon_builder.h"

namespace vuzazo {
namespace {

TEST(RowSizes, OneFormulaPerDepthMatchesTheStoredRowForEveryWidth) {
  for (uint32_t w = 1; w <= 255; ++w) {
    // The builder packs rows with its own formula; the decoder's and the
    // chooser's rows (colorRowSize) must agree with it.
    EXPECT_EQ(rowSize1(w), fixtures::storedRowSize(w, 1)) << w;
    EXPECT_EQ(rowSize4(w), fixtures::storedRowSize(w, 4)) << w;
    EXPECT_EQ(colorRowSize(IcoDepth::Bits4, w), fixtures::storedRowSize(w, 4)) << w;
    EXPECT_EQ(rowSize8(w), fixtures::storedRowSize(w, 8)) << w;
    EXPECT_EQ(colorRowSize(IcoDepth::Bits8, w), fixtures::storedRowSize(w, 8)) << w;
    EXPECT_EQ(maskRowSize(w), rowSize1(w)) << w;
    // S is never smaller than M, and every pixel the decoder tests (S bytes for
    // 256 colours, 2S for 16) has its bit inside the mask row.
    EXPECT_GE(rowSize4(w), maskRowSize(w)) << w;
    EXPECT_GE(rowSize8(w), maskRowSize(w)) << w;
    EXPECT_LE(rowSize8(w), 8 * maskRowSize(w)) << w;
    // Equality is reached when both roundings meet: at width 30, S is 16, so 32 pixels are tested
    // against a 4-byte mask row of exactly 32 bits.
    EXPECT_LE(2 * rowSize4(w), 8 * maskRowSize(w)) << w;
    for (uint32_t s : {rowSize1(w), rowSize4(w), rowSize8(w)}) EXPECT_EQ(s % 4, 0u) << w;
  }
  // Fixed numbers catch a mistake that two agreeing formulas could share. For width 48, one bit
  // per pixel gives 48 bits, rounded up to 64, so 8 bytes; four bits give 192 bits, already a
  // multiple of 32, so 24 bytes.
  struct Known {
    uint32_t w, s1, s4, s8, m;
  };
  for (const Known& k : {Known{1, 4, 4, 4, 4}, Known{32, 4, 16, 32, 4}, Known{48, 8, 24, 48, 8},
                         Known{30, 4, 16, 32, 4}, Known{255, 32, 128, 256, 32}}) {
    EXPECT_EQ(rowSize1(k.w), k.s1) << k.w;
    EXPECT_EQ(rowSize4(k.w), k.s4) << k.w;
    EXPECT_EQ(rowSize8(k.w), k.s8) << k.w;
    EXPECT_EQ(maskRowSize(k.w), k.m) << k.w;
  }
}

// For an accepted case, block equals u + s + h * m: one working row plus the mask of the whole
// image. At 16 colours, 16 by 2, that is 8 + 8 + 2 * 4 = 24. A refused case carries zeros in the
// sizes, which are not compared.
struct LayoutCase {
  const char* what;
  int32_t dataType;
  uint32_t w, h;
  bool ok;
  RowKind kind;
  uint32_t s, u, m, block;
};

const LayoutCase kLayouts[] = {
    {"256 colours, 30 wide", info::DT_INDEXED256, 30, 5, true, RowKind::Indexed256, 32, 0, 4, 32 + 5 * 4},
    {"16 colours unpack in front of the stored row", info::DT_INDEXED16, 16, 2, true, RowKind::Indexed16, 8, 8, 4,
     16 + 2 * 4},
    {"16 colours, odd width", info::DT_INDEXED16, 5, 1, true, RowKind::Indexed16, 4, 4, 4, 12},
    {"black and white", info::DT_BLACKWHITE, 17, 3, true, RowKind::BlackWhite, 4, 0, 4, 16},
    {"an unknown code decodes as black and white", 0, 33, 1, true, RowKind::BlackWhite, 8, 0, 8, 16},
    {"code -1 as well", -1, 255, 255, true, RowKind::BlackWhite, 32, 0, 32, 32 + 255 * 32},
    {"the largest icon", info::DT_INDEXED256, 255, 255, true, RowKind::Indexed256, 256, 0, 32, 256 + 255 * 32},
    {"no rows", info::DT_INDEXED16, 32, 0, true, RowKind::Indexed16, 16, 16, 4, 32},
    {"no width", info::DT_INDEXED256, 0, 7, true, RowKind::Indexed256, 0, 0, 0, 0},
    // Records from the host can say anything.
    {"the widest row the formulas take", info::DT_INDEXED16, kMaxDecodeWidth, 1, true, RowKind::Indexed16, 0x1FFFFFF8u,
     0x1FFFFFF8u, 0x08000000u, 0x47FFFFF0u},
    {"eight such rows still fit", info::DT_INDEXED16, kMaxDecodeWidth, 8, true, RowKind::Indexed16, 0x1FFFFFF8u,
     0x1FFFFFF8u, 0x08000000u, 0x7FFFFFF0u},
    {"nine do not: H * S wraps", info::DT_INDEXED16, kMaxDecodeWidth, 9, false, RowKind::Indexed16, 0, 0, 0, 0},
    {"wider than the formulas take", info::DT_BLACKWHITE, kMaxDecodeWidth + 1, 1, false, RowKind::BlackWhite, 0, 0, 0,
     0},
    {"all bits set", info::DT_INDEXED256, 0xFFFFFFFFu, 0xFFFFFFFFu, false, RowKind::Indexed256, 0, 0, 0, 0},
    {"H * M wraps", info::DT_BLACKWHITE, 255, 0x08000000u, false, RowKind::BlackWhite, 0, 0, 0, 0},
    {"a large row and mask that still fit", info::DT_INDEXED256, 0x10000000u, 15, true, RowKind::Indexed256,
     0x10000000u, 0, 0x02000000u, 0x2E000000u},
    {"H * S wraps first for 256 colours", info::DT_INDEXED256, 0x10000000u, 16, false, RowKind::Indexed256, 0, 0, 0, 0},
};

TEST(DecodeLayout, SizesPerDataTypeAndRefusalOfWhatCannotFit) {
  for (const auto& c : kLayouts) {
    DecodeLayout l;
    ASSERT_EQ(planDecode(c.dataType, c.w, c.h, &l), c.ok) << c.what;
    // After a refusal the layout's fields are left unexamined, so callers can rely only on the
    // return value.
    if (!c.ok) continue;
    EXPECT_EQ(l.kind, c.kind) << c.what;
    EXPECT_EQ(l.colourRow, c.s) << c.what;
    EXPECT_EQ(l.unpackArea, c.u) << c.what;
    EXPECT_EQ(l.maskRow, c.m) << c.what;
    EXPECT_EQ(l.rowArea, c.u + c.s) << c.what;
    EXPECT_EQ(l.blockSize, c.block) << c.what;
    // The expected products are formed in 64 bits, so a total that wrapped at 32 bits inside the
    // layout would differ here.
    EXPECT_EQ(uint64_t(l.maskBytes), uint64_t(c.h) * c.m) << c.what;
    EXPECT_EQ(uint64_t(l.bitmapBytes), uint64_t(c.h) * c.s) << c.what;
  }
}

// A decoding block for one row, with sentinels after it so that a write past the
// row area shows.
struct Block {
  DecodeLayout layout;
  std::vector<uint8_t> bytes;
  static constexpr uint8_t kSentinel = 0x5A;
  Block(int32_t dataType, uint32_t w) {
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(planDecode(dataType, w, 1, &layout));
    // The mask is not part of this buffer; each test passes its own. The row area starts out as
    // sentinels too, so an output byte left unwritten does not pass for a zero.
    bytes.assign(layout.rowArea + 16, kSentinel);
  }
  uint8_t* area() { return bytes.data(); }
  // With no unpack area this is the same address as area(), and conversion works in place. For 16
  // colours it lies S bytes further on, leaving room for the 2S bytes of output.
  uint8_t* stored() { return bytes.data() + layout.unpackArea; }
  void expectNothingPastTheRowArea(const char* what) const {
    for (size_t i = layout.rowArea; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], kSentinel) << what << " at " << i;
  }
};

TEST(ConvertRow, Indexed256PaintsMaskedBytesIncludingThePaddingWhite) {
  Block b(info::DT_INDEXED256, 30);  // S = 32: bytes 30 and 31 are the row's fill
  for (uint32_t x = 0; x < 32; ++x) b.stored()[x] = static_cast<uint8_t>(100 + x);
  // Pixels 0, 9 and 30 transparent (30 is fill, tested like a pixel); bit 31 clear.
  const uint8_t mask[4] = {0x80, 0x40, 0x00, 0x02};
  convertToHostRow(b.layout, b.area(), mask, 7);
  for (uint32_t x = 0; x < 32; ++x) {
    const bool transparent = x == 0 || x == 9 || x == 30;
    EXPECT_EQ(b.area()[x], transparent ? 7 : 100 + x) << x;
  }
  b.expectNothingPastTheRowArea("256 colours");
}

TEST(ConvertRow, Indexed16UnpacksHighNibbleFirstThenPaintsOnlyTheRowsOwnPixels) {
  // 16 pixels wide: S = 8, 2S = 16 pixels tested; the mask row has 32 bits, and
  // bits 16 to 31 lie beyond the row: they must change nothing.
  Block b(info::DT_INDEXED16, 16);
  const uint8_t packed[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  for (int j = 0; j < 8; ++j) b.stored()[j] = packed[j];
  const uint8_t mask[4] = {0x00, 0x01, 0xFF, 0xFF};  // pixel 15, then 16..31
  convertToHostRow(b.layout, b.area(), mask, 9);
  for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(b.area()[x], x == 15 ? 9 : x) << x;
  b.expectNothingPastTheRowArea("16 colours");

  // 5 pixels wide: S = 4, so 8 pixels come out; the padding nibbles are tested
  // against mask bits 5 to 7 like any pixel.
  Block odd(info::DT_INDEXED16, 5);
  const uint8_t packedOdd[4] = {0x12, 0x34, 0x5A, 0xBC};
  for (int j = 0; j < 4; ++j) odd.stored()[j] = packedOdd[j];
  const uint8_t maskOdd[4] = {0x44, 0x00, 0x00, 0x00};  // pixels 1 and 5
  convertToHostRow(odd.layout, odd.area(), maskOdd, 15);
  const uint8_t want[8] = {1, 15, 3, 4, 5, 15, 0xB, 0xC};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(odd.area()[x], want[x]) << x;
  odd.expectNothingPastTheRowArea("16 colours, odd width");
}

// The packed bytes fill the upper half of the area and the output fills all of it. Going upwards,
// byte j is read at s + j and written to 2j and 2j + 1, which never passes s + j while j < s. At
// the last byte the two meet: with s = 4, byte 3 is read at 7 and written to 6 and 7, so it must
// be read before either write.
TEST(ConvertRow, UnpackingInPlaceNeverReadsAByteItAlreadyOverwrote) {
  for (uint32_t s : {4u, 8u, 128u}) {
    std::vector<uint8_t> area(2 * s);
    // Multiplying by an odd number keeps all these bytes distinct modulo 256, so reading a wrong
    // byte gives a visible mismatch.
    for (uint32_t j = 0; j < s; ++j) area[s + j] = static_cast<uint8_t>(j * 37 + 11);
    unpackNibbles(area.data(), s);
    for (uint32_t j = 0; j < s; ++j) {
      const uint8_t v = static_cast<uint8_t>(j * 37 + 11);
      ASSERT_EQ(area[2 * j], v >> 4) << s << " byte " << j;
      ASSERT_EQ(area[2 * j + 1], v & 0x0f) << s << " byte " << j;
    }
  }
}

TEST(ConvertRow, BlackAndWhiteOrsTheMaskSoTransparentPixelsTakeColourOne) {
  Block b(info::DT_BLACKWHITE, 17);  // S = M = 4
  const uint8_t colour[4] = {0x00, 0xF0, 0x80, 0x00};
  for (int j = 0; j < 4; ++j) b.stored()[j] = colour[j];
  const uint8_t mask[4] = {0x81, 0x0F, 0x00, 0x10};  // the last byte is fill: ORed all the same
  convertToHostRow(b.layout, b.area(), mask, 0);
  const uint8_t want[4] = {0x81, 0xFF, 0x80, 0x10};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(b.area()[j], want[j]) << j;
  b.expectNothingPastTheRowArea("black and white");
}

TEST(ConvertRow, ClearMaskChangesNothingAndMaskBitsPastTheRowReadClear) {
  for (int32_t type : {info::DT_INDEXED256, info::DT_INDEXED16, info::DT_BLACKWHITE}) {
    Block b(type, 40);
    for (uint32_t j = 0; j < b.layout.colourRow; ++j) b.stored()[j] = static_cast<uint8_t>(j * 5 + 1);
    std::vector<uint8_t> before(b.stored(), b.stored() + b.layout.colourRow);
    const std::vector<uint8_t> mask(b.layout.maskRow, 0);
    convertToHostRow(b.layout, b.area(), mask.data(), 3);
    if (type == info::DT_INDEXED16) {
      for (uint32_t j = 0; j < b.layout.colourRow; ++j) {
        EXPECT_EQ(b.area()[2 * j], before[j] >> 4);
        EXPECT_EQ(b.area()[2 * j + 1], before[j] & 0x0f);
      }
    } else {
      for (uint32_t j = 0; j < b.layout.colourRow; ++j) EXPECT_EQ(b.area()[j], before[j]) << type << " " << j;
    }
    b.expectNothingPastTheRowArea("clear mask");
  }
  const uint8_t mask[2] = {0xFF, 0xFF};
  EXPECT_TRUE(maskBit(mask, 2, 15));
  EXPECT_FALSE(maskBit(mask, 2, 16));
  EXPECT_FALSE(maskBit(mask, 1, 8));
}

}  // namespace
}  // namespace vuzazo
