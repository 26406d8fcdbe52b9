#include "core/image/dib_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/ico/ico_layout.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/recording_source.h"
#include "tests/kit/true_colour_builder.h"

namespace vuzazo {
namespace {

using fixtures::buildDibBlock;
using fixtures::DibImage;
using fixtures::DibKind;
using fixtures::makeDib;
using fixtures::Rgba;

// What one run of decodeBytes gives back. When the probe refuses the block, plan keeps its
// defaults and pixels stays empty.
struct Decoded {
  ImageStatus probe = ImageStatus::Corrupt;
  DibPlan plan;
  // Starts as a failure, so a decode that was never reached cannot pass for Ok. Tests that assert
  // on decode alone therefore also fail when the probe did.
  ImageStatus decode = ImageStatus::Corrupt;
  std::vector<Rgba> pixels;
};

// Probes, then decodes with exactly the working memory asked for, each in a heap
// block of its own size so that a step past either is caught.
Decoded decodeBytes(const std::vector<uint8_t>& bytes, uint32_t offset = 0, DibDepths depths = DibDepths::TrueColour) {
  Decoded d;
  BufferSource source(bytes.data(), bytes.size());
  d.probe = probeDib(source, offset, &d.plan, depths);
  if (d.probe != ImageStatus::Ok) return d;
  std::unique_ptr<uint8_t[]> work(new uint8_t[d.plan.workBytes ? d.plan.workBytes : 1]);
  const size_t n = static_cast<size_t>(d.plan.width) * d.plan.height;
  std::unique_ptr<uint8_t[]> rgba(new uint8_t[n * kRgbaSize]);
  std::memset(rgba.get(), 0xcd, n * kRgbaSize);
  d.decode = decodeDib(source, offset, d.plan, work.get(), d.plan.workBytes, {rgba.get(), d.plan.width, d.plan.height});
  d.pixels.resize(n);
  for (size_t i = 0; i < n; ++i) std::memcpy(d.pixels[i].data(), rgba.get() + i * kRgbaSize, kRgbaSize);
  return d;
}

// std::to_string turns each channel into digits; streamed as they are, the uint8_t values would
// print as characters.
std::string show(const Rgba& p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// Compares two pictures and reports only the first pixel that differs, so one wrong row in a large
// picture does not flood the log. width serves just to turn the index into coordinates: index 7 at
// width 3 is pixel (1, 2).
void expectPixels(const std::vector<Rgba>& got, const std::vector<Rgba>& want, uint32_t width) {
  // A size mismatch leaves this helper only; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      ADD_FAILURE() << "pixel (" << i % width << ", " << i / width << "): got " << show(got[i]) << ", want "
                    << show(want[i]);
      return;
    }
  }
}

// --- Every kind, at widths that pad their rows differently ---------------------

struct KindCase {
  const char* name;
  DibKind kind;
  uint32_t width;
  uint32_t height;
  // Whether the image gets a checkerboard AND mask; otherwise it keeps the mask makeDib gave it.
  bool checkerMask;
};

// Rows are padded to four bytes, so the widths are picked to need different padding. At 24 bits,
// widths 1, 2, 3 and 5 hold 3, 6, 9 and 15 bytes and need 1, 2, 3 and 1 more. Width 33 takes the
// one-bit mask row past its first 32-bit word.
const KindCase kKinds[] = {
    {"555 w1", DibKind::Rgb555, 1, 3, true},
    {"555 w2", DibKind::Rgb555, 2, 3, true},
    {"555 w3", DibKind::Rgb555, 3, 2, true},
    {"555 w5", DibKind::Rgb555, 5, 4, false},
    {"565 w1", DibKind::Fields565, 1, 2, true},
    {"565 w3", DibKind::Fields565, 3, 3, true},
    {"565 w5", DibKind::Fields565, 5, 2, false},
    {"24 w1", DibKind::Rgb24, 1, 3, true},
    {"24 w2", DibKind::Rgb24, 2, 2, true},
    {"24 w3", DibKind::Rgb24, 3, 4, true},
    {"24 w5", DibKind::Rgb24, 5, 3, false},
    {"32 alpha w1", DibKind::Rgb32Alpha, 1, 2, true},
    {"32 alpha w3", DibKind::Rgb32Alpha, 3, 3, true},
    {"32 alpha w5", DibKind::Rgb32Alpha, 5, 2, false},
    {"32 no alpha w2", DibKind::Rgb32NoAlpha, 2, 3, true},
    {"32 no alpha w5", DibKind::Rgb32NoAlpha, 5, 5, true},
    {"32 fields w3", DibKind::Fields32, 3, 2, true},
    {"32 fields w5", DibKind::Fields32, 5, 3, false},
    {"24 w33 two mask words", DibKind::Rgb24, 33, 3, true},
    {"555 w48", DibKind::Rgb555, 48, 48, true},
    {"32 alpha w256", DibKind::Rgb32Alpha, 256, 2, false},
};

// Checks the plan as well as the pixels, since callers size their buffers from its width and
// height.
TEST(DibReader, DecodesEveryKindAtEveryPadding) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    DibImage image = makeDib(c.width, c.height, c.kind);
    if (c.checkerMask) image.mask = fixtures::checkerMask(c.width, c.height);
    const Decoded d = decodeBytes(buildDibBlock(image));
    ASSERT_EQ(d.probe, ImageStatus::Ok);
    EXPECT_EQ(d.plan.width, c.width);
    EXPECT_EQ(d.plan.height, c.height);
    EXPECT_EQ(d.plan.bitCount, fixtures::dibBits(c.kind));
    EXPECT_EQ(d.plan.compression, fixtures::dibCompression(c.kind));
    ASSERT_EQ(d.decode, ImageStatus::Ok);
    expectPixels(d.pixels, fixtures::expectedRgba(image), c.width);
  }
}

// The bytes of a 1 x 2 24-bit image written out by hand, so that the builder and
// the reader cannot agree on a wrong row order: the first stored row is the bottom.
TEST(DibReader, FirstStoredRowIsTheBottomOfThePicture) {
  // Forty zero bytes make the header; the fields left at zero include biCompression, which means
  // uncompressed.
  std::vector<uint8_t> block(40, 0);
  storeU32(&block[kBiSize], 40);
  storeI32(&block[kBiWidth], 1);
  // In an icon biHeight counts the colour rows and the mask rows together, so 4 means a picture 2
  // pixels high.
  storeI32(&block[kBiHeight], 4);
  storeU16(&block[kBiPlanes], 1);
  storeU16(&block[kBiBitCount], 24);
  const uint8_t rows[] = {
      0x10, 0x20, 0x30, 0,  // bottom: blue 10, green 20, red 30, padding
      0x40, 0x50, 0x60, 0,  // top
      0x00, 0,    0,    0,  // mask, bottom row: opaque
      0x80, 0,    0,    0,  // mask, top row: transparent
  };
  block.insert(block.end(), std::begin(rows), std::end(rows));
  const Decoded d = decodeBytes(block);
  ASSERT_EQ(d.decode, ImageStatus::Ok);
  // The wanted list starts with the top row, which is stored second, and turns the stored blue,
  // green, red into red, green, blue. The transparent top pixel keeps its colour and only its
  // alpha is 0.
  expectPixels(d.pixels, {{0x60, 0x50, 0x40, 0}, {0x30, 0x20, 0x10, 255}}, 1);
}

// --- Channel values scaled to 8 bits --------------------------------------------

struct ScaleCase {
  const char* name;
  DibKind kind;
  // The masks are in the order red, green, blue.
  std::array<uint32_t, 3> masks;  // {0, 0, 0}: the kind's
  // The pixel's value as a number; the builder stores it at the kind's depth.
  uint32_t stored;
  Rgba want;  // alpha 255: opaque mask
};

// A channel of n bits goes to v * 255 / (2^n - 1), rounded to nearest. Five-bit 16 gives 4080 / 31
// = 131.6, so 132, and six-bit 32 gives 8160 / 63 = 129.5, so 130. Ten-bit 2 gives 0.499 and falls
// to 0 while 3 gives 0.75 and rises to 1, which plain truncation would get wrong. Simply dropping
// low bits would fail too, since four-bit 8 must give 136 and not 128.
const ScaleCase kScales[] = {
    {"555 red 31 -> 255", DibKind::Rgb555, {}, 31u << 10, {255, 0, 0, 255}},
    {"555 red 16 -> 132", DibKind::Rgb555, {}, 16u << 10, {132, 0, 0, 255}},
    {"555 green 1 -> 8", DibKind::Rgb555, {}, 1u << 5, {0, 8, 0, 255}},
    {"555 blue 31, top bit ignored", DibKind::Rgb555, {}, 0x8000 | 31, {0, 0, 255, 255}},
    {"555 white", DibKind::Rgb555, {}, 0x7fff, {255, 255, 255, 255}},
    {"565 green 63 -> 255", DibKind::Fields565, {}, 63u << 5, {0, 255, 0, 255}},
    {"565 green 32 -> 130", DibKind::Fields565, {}, 32u << 5, {0, 130, 0, 255}},
    {"565 green 1 -> 4", DibKind::Fields565, {}, 1u << 5, {0, 4, 0, 255}},
    {"565 red 16 -> 132", DibKind::Fields565, {}, 16u << 11, {132, 0, 0, 255}},
    {"16-bit 4-4-4 masks", DibKind::Fields565, {0x0f00, 0x00f0, 0x000f}, 0x08f1, {136, 255, 17, 255}},
    {"16-bit one-bit masks", DibKind::Fields565, {0x0004, 0x0002, 0x0001}, 0x0005, {255, 0, 255, 255}},
    {"32 8-bit masks", DibKind::Fields32, {}, 0x00804001, {128, 64, 1, 255}},
    {"32 masks in another order",
     DibKind::Fields32,
     {0x000000ff, 0x0000ff00, 0xff000000},
     0x12003456,
     {0x56, 0x34, 0x12, 255}},
    {"32 10-bit 1023 -> 255", DibKind::Fields32, {0x3ff00000, 0x000ffc00, 0x000003ff}, 0x3ff00000, {255, 0, 0, 255}},
    {"32 10-bit 512 -> 128", DibKind::Fields32, {0x3ff00000, 0x000ffc00, 0x000003ff}, 512u << 10, {0, 128, 0, 255}},
    {"32 10-bit 2 -> 0, 3 -> 1",
     DibKind::Fields32,
     {0x3ff00000, 0x000ffc00, 0x000003ff},
     (2u << 20) | 3,
     {0, 0, 1, 255}},
    {"32 16-bit red 0x8000 -> 128",
     DibKind::Fields32,
     {0xffff0000, 0x0000ff00, 0x000000ff},
     0x80000000,
     {128, 0, 0, 255}},
};

TEST(DibReader, ScalesEachChannelByItsMaskToEightBits) {
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(c.name);
    DibImage image = makeDib(1, 1, c.kind);
    // For a case whose masks are all zero, the builder falls back on the masks of the kind.
    image.fieldMasks = c.masks;
    image.raw = {c.stored};
    const Decoded d = decodeBytes(buildDibBlock(image));
    ASSERT_EQ(d.decode, ImageStatus::Ok);
    expectPixels(d.pixels, {c.want}, 1);
  }
}

// Every value of a 5- and a 6-bit channel: the ends reach 0 and 255, and each step
// is the rounded one.
TEST(DibReader, FiveAndSixBitChannelsCoverTheWholeRange) {
  DibImage image = makeDib(64, 1, DibKind::Fields565);
  image.raw.clear();
  // Green takes v itself, while red takes its low five bits and so runs through its 32 values
  // twice. Blue stays 0.
  for (uint32_t v = 0; v < 64; ++v) image.raw.push_back(((v & 31) << 11) | (v << 5));
  const Decoded d = decodeBytes(buildDibBlock(image));
  ASSERT_EQ(d.decode, ImageStatus::Ok);
  for (uint32_t v = 0; v < 64; ++v) {
    SCOPED_TRACE(v);
    // Rounding to nearest in whole numbers: v * 255 / 31 with both sides doubled and half the
    // divisor added. For v = 16 that is (8160 + 31) / 62 = 132. The green line does the same with
    // 63 and 126.
    EXPECT_EQ(d.pixels[v][0], ((v & 31) * 255 * 2 + 31) / 62);
    EXPECT_EQ(d.pixels[v][1], (v * 255 * 2 + 63) / 126);
  }
  EXPECT_EQ(d.pixels[0][1], 0);
  EXPECT_EQ(d.pixels[63][1], 255);
  EXPECT_EQ(d.pixels[31][0], 255);
}

// --- Where the transparency comes from ------------------------------------------

struct AlphaCase {
  const char* name;
  DibKind kind;
  // For the 16-bit kinds this is the top byte of the 16-bit pixel, so 0x80 sets the bit that 5-5-5
  // leaves unused.
  std::array<uint8_t, 4> alpha;  // the stored alpha byte (top byte) of each pixel
  std::array<uint8_t, 4> mask;   // AND mask, 1 = transparent
  std::array<uint8_t, 4> want;   // the decoded alpha
};

// Only uncompressed 32-bit pixels can carry alpha, and the choice is made once for the whole
// picture. A single nonzero byte is enough: with bytes 0, 0, 1, 0 the other three pixels are
// transparent although the mask calls them opaque. With every byte zero the mask decides, or the
// picture would vanish. Bitfields ignore their top byte even when it is set.
const AlphaCase kAlphas[] = {
    {"32 with alpha: the bytes, mask ignored", DibKind::Rgb32Alpha, {0, 128, 255, 7}, {1, 1, 0, 0}, {0, 128, 255, 7}},
    {"32 with one alpha byte: the bytes", DibKind::Rgb32Alpha, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}},
    {"32 with all-zero alpha: the mask", DibKind::Rgb32Alpha, {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 255, 255, 0}},
    {"24: the mask", DibKind::Rgb24, {0, 0, 0, 0}, {0, 1, 1, 0}, {255, 0, 0, 255}},
    {"32 bitfields with alpha bytes: the mask", DibKind::Fields32, {10, 200, 0, 255}, {0, 1, 0, 1}, {255, 0, 255, 0}},
    {"555 with the top bit set: the mask", DibKind::Rgb555, {0x80, 0x80, 0, 0}, {1, 0, 1, 0}, {0, 255, 0, 255}},
    {"565: the mask", DibKind::Fields565, {0, 0, 0, 0}, {0, 0, 0, 1}, {255, 255, 255, 0}},
};

TEST(DibReader, TakesTransparencyAsWindowsDrawsIcons) {
  for (const AlphaCase& c : kAlphas) {
    SCOPED_TRACE(c.name);
    DibImage image = makeDib(2, 2, c.kind);
    const uint16_t bits = fixtures::dibBits(c.kind);
    const uint32_t colour[4] = {0x00123456, 0x00654321, 0x00a0b0c0, 0x000f0e0d};
    for (int i = 0; i < 4; ++i) {
      // The alpha byte goes to the top of a 16-bit or a 32-bit pixel. The 24-bit case has only
      // zeros here, so the shift adds nothing to its three bytes.
      const uint32_t top =
          bits == 16 ? static_cast<uint32_t>(c.alpha[i]) << 8 : static_cast<uint32_t>(c.alpha[i]) << 24;
      // Clears bit 15 of the colour, so in a 16-bit pixel that bit comes from the case's alpha
      // byte alone.
      const uint32_t low = bits == 16 ? colour[i] & 0x7fff : colour[i];
      image.raw.push_back(top | low);
      image.mask.push_back(c.mask[i]);
    }
    // Leaves raw as the only source of the colours, so the stored values are exactly the ones
    // built above.
    image.pixels.clear();
    const Decoded d = decodeBytes(buildDibBlock(image));
    ASSERT_EQ(d.decode, ImageStatus::Ok);
    const std::vector<Rgba> want = fixtures::expectedRgba(image);  // for the colours
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(d.pixels[i][3], c.want[i]);
      // A transparent pixel keeps its colour.
      EXPECT_EQ(d.pixels[i][0], want[i][0]);
      // Colour must survive where alpha is 0 as well: the decoder keeps the stored channels and
      // does not blacken or premultiply them.
      EXPECT_EQ(d.pixels[i][1], want[i][1]);
      EXPECT_EQ(d.pixels[i][2], want[i][2]);
    }
  }
}

// --- Cut short: every prefix ----------------------------------------------------

struct PrefixCase {
  const char* name;
  DibKind kind;
  bool alpha;  // some alpha byte nonzero: the mask is not needed
};

const PrefixCase kPrefixes[] = {
    {"32 with alpha", DibKind::Rgb32Alpha, true},
    {"32 without alpha", DibKind::Rgb32NoAlpha, false},
    {"24", DibKind::Rgb24, false},
    {"555", DibKind::Rgb555, false},
    {"565 bitfields", DibKind::Fields565, false},
    {"32 bitfields", DibKind::Fields32, false},
};

// Cuts the block at every length from nothing to whole. The outcome depends on which part the cut
// falls in: inside the header the probe fails, in the colour rows the decode fails, and in the
// mask the decode fails unless the alpha bytes have already settled the transparency.
TEST(DibReader, EveryPrefixIsTruncatedUnlessTheMaskIsNotNeeded) {
  for (const PrefixCase& c : kPrefixes) {
    SCOPED_TRACE(c.name);
    DibImage image = makeDib(3, 2, c.kind);
    image.mask = fixtures::checkerMask(3, 2);
    const std::vector<uint8_t> full = buildDibBlock(image);
    const uint32_t bits = fixtures::dibBits(c.kind);
    // Compression 3 puts three 32-bit channel masks, 12 bytes, after the 40-byte header, and the
    // probe needs them too.
    const size_t header = 40 + (fixtures::dibCompression(c.kind) == 3 ? 12 : 0);
    const size_t colourEnd = header + 2 * fixtures::dibColourRow(3, bits);
    // Confirms the layout the cut points rest on. At 24 bits, 3 x 2, it is 40 bytes of header, two
    // colour rows of 12 and two mask rows of 4: the colours end at 64 and the block at 72.
    ASSERT_EQ(full.size(), colourEnd + 2 * fixtures::dibMaskRow(3));
    const Decoded whole = decodeBytes(full);
    ASSERT_EQ(whole.decode, ImageStatus::Ok);
    for (size_t n = 0; n <= full.size(); ++n) {
      SCOPED_TRACE(n);
      // Each prefix gets a vector of its own, so a read past the cut leaves the data and does not
      // quietly find the rest of the block.
      const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
      const Decoded d = decodeBytes(cut);
      if (n < header) {
        EXPECT_EQ(d.probe, ImageStatus::Truncated);
        continue;
      }
      ASSERT_EQ(d.probe, ImageStatus::Ok);
      // For the 32-bit picture with alpha the colours end at byte 64 of 72, so the lengths from 64
      // up all decode, and to the same pixels as the whole block.
      if (n == full.size() || (c.alpha && n >= colourEnd)) {
        ASSERT_EQ(d.decode, ImageStatus::Ok);
        expectPixels(d.pixels, whole.pixels, 3);
      } else {
        EXPECT_EQ(d.decode, ImageStatus::Truncated);
      }
    }
  }
}

TEST(DibReader, ReadsNoMaskWhenTheAlphaBytesDecide) {
  DibImage image = makeDib(5, 3, DibKind::Rgb32Alpha);
  // The block ends with its last colour row, so a decoder that tried to read the mask would come
  // back Truncated.
  image.withMask = false;
  const std::vector<uint8_t> block = buildDibBlock(image);
  fixtures::RecordingSource source(block);
  DibPlan plan;
  ASSERT_EQ(probeDib(source, 0, &plan), ImageStatus::Ok);
  std::vector<uint8_t> work(plan.workBytes);
  std::vector<uint8_t> rgba(5 * 3 * kRgbaSize);
  // Drops what the probe read. The count below can then equal the whole block only because the
  // decode reads the header again along with the rows.
  source.bytesRead = 0;
  ASSERT_EQ(decodeDib(source, 0, plan, work.data(), plan.workBytes, {rgba.data(), 5, 3}), ImageStatus::Ok);
  EXPECT_EQ(source.bytesRead, block.size());
}

// --- Indexed bitmaps, where asked for --------------------------------------------

struct IndexedCase {
  const char* name;
  unsigned width, height;
  uint8_t colorCount;  // 2, 16 or 0 (256)
  uint32_t clrUsed;    // 0: the whole table
  bool mask;
};

// The widths leave rows that end inside a byte or need padding: 33 pixels of one bit, 5 of four
// bits. The 256 x 256 cases are the largest icon size whose entry byte is stored as 0. A biClrUsed
// below the full table leaves some indices without an entry, except at one bit, where the table
// keeps both entries.
const IndexedCase kIndexed[] = {
    {"1 bit, 33 wide", 33, 3, 2, 0, true},
    {"4 bits, 5 wide", 5, 4, 16, 0, true},
    {"8 bits, 6 wide", 6, 3, 0, 0, false},
    {"8 bits, 256 x 256", 256, 256, 0, 0, true},
    {"4 bits, 256 x 256", 256, 256, 16, 0, true},
    {"4 bits, biClrUsed 5: indices past it black", 7, 3, 16, 5, true},
    {"8 bits, biClrUsed 3: indices past it black", 9, 2, 0, 3, false},
    {"1 bit, biClrUsed 1 does not shorten it", 8, 2, 2, 1, false},
};

// Each pixel through the table as stored, past it black, the mask cutting alpha.
std::vector<Rgba> expectedIndexed(const fixtures::IconImage& image) {
  // Built from the fixture's own palette and pixels, so nothing here passes through the reader
  // under test.
  std::vector<Rgba> want;
  for (unsigned y = 0; y < image.pixelHeight(); ++y)
    for (unsigned x = 0; x < image.pixelWidth(); ++x) {
      const uint8_t i = image.pixel(x, y);
      // Table entries are stored blue, green, red, reserved, so q[2] is the red. An index at or
      // past the table's end counts as black and stays opaque unless the mask cuts it.
      const fixtures::Rgbq q = i < image.palette.size() ? image.palette[i] : fixtures::Rgbq{0, 0, 0, 0};
      want.push_back({q[2], q[1], q[0], uint8_t(image.transparent(x, y) ? 0 : 255)});
    }
  return want;
}

TEST(DibReader, IndexedBitmapsGoThroughTheirStoredTableWhenAskedFor) {
  for (const IndexedCase& c : kIndexed) {
    SCOPED_TRACE(c.name);
    fixtures::IconImage image = fixtures::makeImage(c.width, c.height, c.colorCount);
    // Remembered before the table may be shortened, so the end of the loop can tell a shortened
    // case from a full one.
    const size_t full = image.palette.size();
    // A 1-bit table is never shortened; the 4- and 8-bit ones are stored as short as biClrUsed says.
    if (c.clrUsed && c.colorCount != 2) image.palette.resize(c.clrUsed);
    image.biClrUsed = c.clrUsed;
    // The byte must not reach alpha: the wanted pixels have only 0 or 255 there, so a decoder that
    // copied 0x77 would fail.
    for (auto& q : image.palette) q[3] = 0x77;  // the reserved byte means nothing
    if (c.mask) image.mask = fixtures::checkerMask(c.width, c.height);
    const std::vector<uint8_t> block = fixtures::buildImageBlock(image);

    // With the default depths the same block is refused, so a caller gets indexed pictures only by
    // asking for them.
    EXPECT_EQ(decodeBytes(block).probe, ImageStatus::Unsupported) << "true colour alone";
    fixtures::RecordingSource source(block);
    DibPlan plan;
    ASSERT_EQ(probeDib(source, 0, &plan, DibDepths::WithIndexed), ImageStatus::Ok);
    // The table is left to the decode; the probe takes its length from the header, so a block cut
    // inside the table still probes Ok.
    EXPECT_EQ(source.bytesRead, 40u) << "the probe reads the header alone";
    EXPECT_EQ(plan.bitCount, fixtures::bitsForColorCount(c.colorCount));
    EXPECT_EQ(plan.tableEntries, image.palette.size());
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    const Decoded d = decodeBytes(block, 0, DibDepths::WithIndexed);
    ASSERT_EQ(d.decode, ImageStatus::Ok);
    expectPixels(d.pixels, expectedIndexed(image), c.width);
    if (image.palette.size() < full) {
      // Guards the case itself: if no pixel used an index past the shortened table, the black rule
      // would go untested and the test would still pass.
      bool pastTable = false;
      for (uint8_t p : image.pixels) pastTable |= p >= image.palette.size();
      EXPECT_TRUE(pastTable) << "the fixture uses no index past its table";
    }
  }
}

TEST(DibReader, IndexedBitmapsCompressedOrOutsideTheSizesAreRefused) {
  const struct {
    const char* name;
    // Byte offset in the header of the 32-bit field to overwrite.
    size_t field;
    // Heights are the doubled ones of an icon, so 2050 stands for 1025 rows, one over the limit of
    // 1024. A negative height is stored in two's complement; it means a picture kept top row
    // first, which is refused as unsupported and not as corrupt.
    uint32_t value;
    ImageStatus want;
  } cases[] = {
      {"RLE8", kBiCompression, 1, ImageStatus::Unsupported},
      {"RLE4", kBiCompression, 2, ImageStatus::Unsupported},
      {"bitfields at 8 bits", kBiCompression, 3, ImageStatus::Unsupported},
      {"negative height", kBiHeight, uint32_t(-8), ImageStatus::Unsupported},
      {"width 0", kBiWidth, 0, ImageStatus::Corrupt},
      {"width 1025", kBiWidth, 1025, ImageStatus::TooLarge},
      {"height 1025", kBiHeight, 2050, ImageStatus::TooLarge},
  };
  for (const auto& c : cases) {
    // The block is built anew for each case, so one changed field never carries into the next.
    std::vector<uint8_t> block = fixtures::buildImageBlock(fixtures::makeImage(4, 4, 0));
    storeU32(&block[c.field], c.value);
    EXPECT_EQ(decodeBytes(block, 0, DibDepths::WithIndexed).probe, c.want) << c.name;
  }
}

TEST(DibReader, AnIndexedBitmapCutAnywhereAfterItsHeaderIsTruncated) {
  fixtures::IconImage image = fixtures::makeImage(13, 5, 16);
  image.mask = fixtures::checkerMask(13, 5);
  const std::vector<uint8_t> block = fixtures::buildImageBlock(image);
  // Starts at 40 because a shorter block already fails the probe. Past the header come 64 bytes of
  // table, five rows of 8 and five mask rows of 4, 164 bytes in all. Indexed pixels carry no
  // alpha, so the mask is always needed and even the last missing byte counts.
  for (size_t n = 40; n < block.size(); ++n) {
    const Decoded d = decodeBytes(std::vector<uint8_t>(block.begin(), block.begin() + n), 0, DibDepths::WithIndexed);
    ASSERT_EQ(d.probe, ImageStatus::Ok) << n;
    EXPECT_EQ(d.decode, ImageStatus::Truncated) << n;
  }
  EXPECT_EQ(decodeBytes(block, 0, DibDepths::WithIndexed).decode, ImageStatus::Ok);
}

// --- Refused headers ------------------------------------------------------------

struct RefusalCase {
  const char* name;
  DibKind kind;
  // Edits the image before it is turned into bytes. The lambdas below capture nothing, which is
  // what lets them convert to this plain function pointer.
  void (*change)(DibImage&);
  // Unsupported is for a form the reader does not handle, Corrupt for values that cannot describe
  // a picture, and TooLarge for a side over 1024.
  ImageStatus want;
};

// A case changes one thing in an otherwise readable header, so the wanted status has one cause. A
// biHeight of 1 halves to no rows and is Corrupt, 2050 halves to 1025 and is TooLarge, and
// 0x7fffffff must be refused before any size is computed from it.
const RefusalCase kRefusals[] = {
    {"biSize 12", DibKind::Rgb24, [](DibImage& i) { i.biSize = 12; }, ImageStatus::Unsupported},
    {"biSize 108", DibKind::Rgb32Alpha, [](DibImage& i) { i.biSize = 108; }, ImageStatus::Unsupported},
    {"biSize 124", DibKind::Rgb32Alpha, [](DibImage& i) { i.biSize = 124; }, ImageStatus::Unsupported},
    {"biSize 0", DibKind::Rgb24, [](DibImage& i) { i.biSize = 0; }, ImageStatus::Unsupported},
    {"negative height", DibKind::Rgb32Alpha, [](DibImage& i) { i.biHeight = -4; }, ImageStatus::Unsupported},
    {"compression 1 (RLE8)", DibKind::Rgb24, [](DibImage& i) { i.biCompression = 1; }, ImageStatus::Unsupported},
    {"compression 2 (RLE4)", DibKind::Rgb24, [](DibImage& i) { i.biCompression = 2; }, ImageStatus::Unsupported},
    {"compression 4 (JPEG)", DibKind::Rgb32Alpha, [](DibImage& i) { i.biCompression = 4; }, ImageStatus::Unsupported},
    {"compression 5 (PNG)", DibKind::Rgb32Alpha, [](DibImage& i) { i.biCompression = 5; }, ImageStatus::Unsupported},
    {"compression 6", DibKind::Fields32, [](DibImage& i) { i.biCompression = 6; }, ImageStatus::Unsupported},
    {"bitfields at 24 bits", DibKind::Rgb24, [](DibImage& i) { i.biCompression = 3; }, ImageStatus::Unsupported},
    {"depth 8", DibKind::Rgb24, [](DibImage& i) { i.biBitCount = 8; }, ImageStatus::Unsupported},
    {"depth 1", DibKind::Rgb24, [](DibImage& i) { i.biBitCount = 1; }, ImageStatus::Unsupported},
    {"depth 4", DibKind::Rgb24, [](DibImage& i) { i.biBitCount = 4; }, ImageStatus::Unsupported},
    {"depth 65535", DibKind::Rgb24, [](DibImage& i) { i.biBitCount = 0xffff; }, ImageStatus::Unsupported},
    {"depth 64", DibKind::Rgb32Alpha, [](DibImage& i) { i.biBitCount = 64; }, ImageStatus::Unsupported},
    {"bitfields at depth 8", DibKind::Fields32, [](DibImage& i) { i.biBitCount = 8; }, ImageStatus::Unsupported},
    {"red mask zero", DibKind::Fields565,
     [](DibImage& i) {
       // An empty mask has no bits to scale, and its largest value, the divisor in scaling, would
       // be 0.
       i.fieldMasks = {0, 0x07e0, 0x001f};
     },
     ImageStatus::Corrupt},
    {"green mask zero", DibKind::Fields32,
     [](DibImage& i) {
       i.fieldMasks = {0xff0000, 0, 0xff};
     },
     ImageStatus::Corrupt},
    {"blue mask zero", DibKind::Fields32,
     [](DibImage& i) {
       i.fieldMasks = {0xff0000, 0xff00, 0};
     },
     ImageStatus::Corrupt},
    {"red mask with a gap", DibKind::Fields565,
     [](DibImage& i) {
       // 0xd800 has bits 15, 14, 12 and 11 but not 13; a channel must be one unbroken run of bits.
       i.fieldMasks = {0xd800, 0x07e0, 0x001f};
     },
     ImageStatus::Corrupt},
    {"blue mask two runs", DibKind::Fields32,
     [](DibImage& i) {
       // The blue bits come in two runs, 4 to 7 and 24 to 27.
       i.fieldMasks = {0xff0000, 0xff00, 0x0f0000f0};
     },
     ImageStatus::Corrupt},
    {"16-bit mask past the pixel", DibKind::Fields565,
     [](DibImage& i) {
       // The run is unbroken, from bit 12 to bit 16, but a 16-bit pixel ends at bit 15.
       i.fieldMasks = {0x1f000, 0x07e0, 0x001f};
     },
     ImageStatus::Corrupt},
    {"width 0", DibKind::Rgb24, [](DibImage& i) { i.width = 0; }, ImageStatus::Corrupt},
    {"width -3", DibKind::Rgb24, [](DibImage& i) { i.biWidth = -3; }, ImageStatus::Corrupt},
    {"biHeight 1: no rows", DibKind::Rgb32Alpha, [](DibImage& i) { i.biHeight = 1; }, ImageStatus::Corrupt},
    {"width 1025", DibKind::Rgb24, [](DibImage& i) { i.biWidth = 1025; }, ImageStatus::TooLarge},
    {"height 1025", DibKind::Rgb24, [](DibImage& i) { i.biHeight = 2050; }, ImageStatus::TooLarge},
    {"largest height", DibKind::Fields32, [](DibImage& i) { i.biHeight = 0x7fffffff; }, ImageStatus::TooLarge},
    {"largest width", DibKind::Fields565, [](DibImage& i) { i.biWidth = 0x7fffffff; }, ImageStatus::TooLarge},
};

TEST(DibReader, RefusesHeadersItDoesNotRead) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    DibImage image = makeDib(4, 4, c.kind);
    c.change(image);
    const std::vector<uint8_t> block = buildDibBlock(image);
    fixtures::RecordingSource source(block);
    DibPlan plan;
    // A marker no case would produce, since the images are 4 pixels wide. It shows that the probe
    // writes the plan only on success.
    plan.width = 77;
    EXPECT_EQ(probeDib(source, 0, &plan), c.want);
    EXPECT_EQ(plan.width, 77u) << "a refused probe changed the plan";
    // Too large: passed over after the header, masks and all.
    if (c.want == ImageStatus::TooLarge) EXPECT_EQ(source.bytesRead, 40u);
  }
}

// A header of another size is named for what it is even when the block is too
// short to hold ours.
TEST(DibReader, OtherHeaderInAShortBlockIsUnsupported) {
  DibImage image = makeDib(1, 1, DibKind::Rgb24);
  // 12 is the size of the older core header.
  image.biSize = 12;
  std::vector<uint8_t> block = buildDibBlock(image);
  // Sixteen bytes hold the size field but not a 40-byte header, so the size has to be judged
  // before the length. Three bytes do not even hold the four of biSize, and then only Truncated
  // can be said.
  block.resize(16);
  EXPECT_EQ(decodeBytes(block).probe, ImageStatus::Unsupported);
  block.resize(3);
  EXPECT_EQ(decodeBytes(block).probe, ImageStatus::Truncated);
}

TEST(DibReader, LargestSidesDecode) {
  // 1024 is the largest side accepted, and the refusals above start at 1025, so together they pin
  // the limit from both sides.
  DibImage image = makeDib(1024, 1024, DibKind::Rgb24);
  image.mask = fixtures::checkerMask(1024, 1024);
  const Decoded d = decodeBytes(buildDibBlock(image));
  ASSERT_EQ(d.decode, ImageStatus::Ok);
  expectPixels(d.pixels, fixtures::expectedRgba(image), 1024);
}

TEST(DibReader, SeekThatFailsIsTruncated) {
  const std::vector<uint8_t> block = buildDibBlock(makeDib(2, 2, DibKind::Rgb24));
  fixtures::RecordingSource source(block);
  source.refuseSeek = true;
  DibPlan plan;
  EXPECT_EQ(probeDib(source, 0, &plan), ImageStatus::Truncated);
  // After a failed seek nothing may be read, since the bytes would come from the wrong place.
  EXPECT_EQ(source.reads, 0u);
}

// --- Memory and the plan --------------------------------------------------------

TEST(DibReader, LessWorkThanAskedIsNoMemoryBeforeAnyRead) {
  for (DibKind kind : {DibKind::Rgb555, DibKind::Rgb24, DibKind::Rgb32Alpha, DibKind::Fields32}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::vector<uint8_t> block = buildDibBlock(makeDib(5, 3, kind));
    fixtures::RecordingSource source(block);
    DibPlan plan;
    ASSERT_EQ(probeDib(source, 0, &plan), ImageStatus::Ok);
    ASSERT_GT(plan.workBytes, 0u);
    // The buffer really has the full size; the first call below only claims one byte less.
    std::vector<uint8_t> work(plan.workBytes);
    std::vector<uint8_t> rgba(5 * 3 * kRgbaSize);
    source.reads = 0;
    // Four calls with one thing wrong each: too little work, no work, a picture narrower than the
    // plan, and no pixels. All are NoMemory, and all are found before the source is touched.
    EXPECT_EQ(decodeDib(source, 0, plan, work.data(), plan.workBytes - 1, {rgba.data(), 5, 3}), ImageStatus::NoMemory);
    EXPECT_EQ(decodeDib(source, 0, plan, nullptr, plan.workBytes, {rgba.data(), 5, 3}), ImageStatus::NoMemory);
    EXPECT_EQ(decodeDib(source, 0, plan, work.data(), plan.workBytes, {rgba.data(), 4, 3}), ImageStatus::NoMemory);
    EXPECT_EQ(decodeDib(source, 0, plan, work.data(), plan.workBytes, {nullptr, 5, 3}), ImageStatus::NoMemory);
    EXPECT_EQ(source.reads, 0u);
    // The same source and plan still decode once the arguments are right, so the refusals left
    // nothing behind.
    EXPECT_EQ(decodeDib(source, 0, plan, work.data(), plan.workBytes, {rgba.data(), 5, 3}), ImageStatus::Ok);
  }
}

// The decode does not take the plan on trust: its buffers were sized from the first reading, and a
// header that has changed since could ask for more than they hold.
TEST(DibReader, HeaderChangedSinceTheProbeIsRefused) {
  const std::vector<uint8_t> block = buildDibBlock(makeDib(3, 3, DibKind::Rgb24));
  BufferSource source(block.data(), block.size());
  DibPlan plan;
  ASSERT_EQ(probeDib(source, 0, &plan), ImageStatus::Ok);
  std::vector<uint8_t> rgba(3 * 3 * kRgbaSize);
  // Must be no smaller than plan.workBytes. The work check comes before any read, so a smaller
  // size would give NoMemory and the header would never be compared.
  std::vector<uint8_t> work(64);

  DibPlan other = plan;
  other.compression = 3;
  EXPECT_EQ(decodeDib(source, 0, other, work.data(), 64, {rgba.data(), 3, 3}), ImageStatus::Corrupt);
  // Starts again from the good plan, so that only the bit count differs this time.
  other = plan;
  other.bitCount = 32;
  EXPECT_EQ(decodeDib(source, 0, other, work.data(), 64, {rgba.data(), 3, 3}), ImageStatus::Corrupt);

  // The same plan over a block now one pixel narrower.
  std::vector<uint8_t> changed = block;
  // Narrower would still fit the buffers, but any difference from the plan is refused, not just
  // one that needs more room.
  storeI32(&changed[kBiWidth], 2);
  BufferSource changedSource(changed.data(), changed.size());
  EXPECT_EQ(decodeDib(changedSource, 0, plan, work.data(), 64, {rgba.data(), 3, 3}), ImageStatus::Corrupt);
  // And a header that no longer reads at all says so.
  storeU32(&changed[kBiSize], 124);
  // biSize was changed after changedSource was made, so this result depends on the source seeing
  // the vector's current bytes. The header's own fault is reported ahead of its disagreement with
  // the plan.
  EXPECT_EQ(decodeDib(changedSource, 0, plan, work.data(), 64, {rgba.data(), 3, 3}), ImageStatus::Unsupported);
}

// --- Inside an icon file ----------------------------------------------------------

TEST(DibReader, ReadsEachBlockOfAMixedIconAtItsOffset) {
  // The two true-colour images stand first and last, with an indexed one and a PNG between them,
  // so the last offset is right only if the builder counted every block before it.
  DibImage a = makeDib(20, 12, DibKind::Rgb32Alpha);
  DibImage b = makeDib(7, 9, DibKind::Fields565);
  b.mask = fixtures::checkerMask(7, 9);
  const std::vector<uint8_t> fakePng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
  std::vector<fixtures::IconEntry> entries = {fixtures::entryFor(a),
                                              fixtures::entryFor(fixtures::makeImage(16, 16, 16)),
                                              fixtures::pngEntry(fakePng, 256, 256), fixtures::entryFor(b)};
  const std::vector<uint8_t> file = fixtures::buildIconFile(entries);
  const ByteReader reader(file.data(), file.size());
  uint32_t offsets[4];
  // The offsets are taken from the directory in the built file, as a reader of icons would find
  // them, and not from the builder's variables.
  for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(reader.u32le(dirEntryOffset(i) + kEntryImageOffset, &offsets[i]));
  // A side of 256 does not fit the entry's byte and is stored as 0.
  EXPECT_EQ(file[dirEntryOffset(2) + kEntryWidth], 0);
  EXPECT_EQ(loadU16(&file[dirEntryOffset(0) + kEntryBitCount]), 32);
  EXPECT_EQ(loadU16(&file[dirEntryOffset(3) + kEntryBitCount]), 16);
  EXPECT_EQ(std::memcmp(&file[offsets[2]], fakePng.data(), fakePng.size()), 0);

  // The whole file is passed with an offset, so the header, the rows and the mask must all be
  // found relative to the block and not to the start of the file.
  const Decoded da = decodeBytes(file, offsets[0]);
  ASSERT_EQ(da.decode, ImageStatus::Ok);
  expectPixels(da.pixels, fixtures::expectedRgba(a), 20);
  const Decoded db = decodeBytes(file, offsets[3]);
  ASSERT_EQ(db.decode, ImageStatus::Ok);
  expectPixels(db.pixels, fixtures::expectedRgba(b), 7);
  // The indexed image is not ours to read.
  EXPECT_EQ(decodeBytes(file, offsets[1]).probe, ImageStatus::Unsupported);
}

// Other tests need directory entries that contradict their image, so the builder must write the
// caller's values unchanged and take just the unset ones from the image.
TEST(TrueColourBuilder, EntryBytesAreTheCallersWhenSet) {
  fixtures::IconEntry e = fixtures::entryFor(makeDib(3, 3, DibKind::Rgb24));
  e.width = 0;
  e.colorCount = 9;
  e.reserved = 1;
  e.planes = 4;
  e.bitCount = 8;
  e.bytesInRes = 5;
  e.imageOffset = 0x01020304;
  const std::vector<uint8_t> file = fixtures::buildIconFile({e, fixtures::entryFor(makeDib(2, 1, DibKind::Rgb555))});
  const uint8_t* d = &file[dirEntryOffset(0)];
  EXPECT_EQ(d[kEntryWidth], 0);
  // The height was not set above, so it is still the image's own 3.
  EXPECT_EQ(d[kEntryHeight], 3);
  EXPECT_EQ(d[kEntryColorCount], 9);
  EXPECT_EQ(d[kEntryReserved], 1);
  EXPECT_EQ(loadU16(d + kEntryPlanes), 4);
  EXPECT_EQ(loadU16(d + kEntryBitCount), 8);
  EXPECT_EQ(loadU32(d + kEntryBytesInRes), 5u);
  EXPECT_EQ(loadU32(d + kEntryImageOffset), 0x01020304u);
  // The next block still goes right after this one's bytes.
  EXPECT_EQ(loadU32(&file[dirEntryOffset(1) + kEntryImageOffset]), 6 + 32 + e.block.size());
  // The size is 6 bytes of file header, two entries of 16 and the two blocks. The false length 5
  // and the false offset in the first entry change neither this sum nor where the second block
  // goes.
  EXPECT_EQ(file.size(), 6 + 32 + e.block.size() + fixtures::buildDibBlock(makeDib(2, 1, DibKind::Rgb555)).size());
}

}  // namespace
}  // namespace vuzazo
