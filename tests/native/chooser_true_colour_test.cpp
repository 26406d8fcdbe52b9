#include "core/dialogs/chooser_true_colour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/dialogs/chooser_read.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"

namespace vuzazo {
namespace {

using fixtures::Rgba;

DirectoryEntry entrySized(uint8_t w, uint8_t h) { return directoryEntry(0, {w, h, 0, 0, 1, 32, 0, 0}); }

// Sets only what the planning cases vary; the other fields keep their defaults, so such a probe
// serves planning but not decoding.
TrueColourPlan probeSized(uint32_t w, uint32_t h, uint32_t work) {
  TrueColourPlan p;
  p.width = w;
  p.height = h;
  p.workBytes = work;
  return p;
}

TEST(ChooserTrueColour, PlanClipsThePlaceToTheImageAndLaysTheBlockOutInOrder) {
  struct Case {
    const char* name;
    uint8_t w, h;           // the directory's
    uint32_t iw, ih, work;  // the image's own, and the reader's work
    bool drawable;
    uint32_t drawW, drawH, row;
  };
  const Case cases[] = {
      {"same size", 48, 48, 48, 48, 1000, true, 48, 48, 144},
      {"place wider and taller than the image", 48, 40, 32, 16, 0, true, 32, 16, 96},
      {"image larger than the place", 16, 16, 256, 256, 70000, true, 16, 16, 48},
      {"odd width pads the rows", 5, 3, 5, 3, 13, true, 5, 3, 16},
      {"one pixel", 1, 1, 1024, 1024, 7, true, 1, 1, 4},
      {"largest place", 255, 255, 1024, 1024, 1, true, 255, 255, 768},
      {"directory width 0", 0, 48, 256, 256, 100, false, 0, 0, 0},
      {"directory height 0", 48, 0, 256, 256, 100, false, 0, 0, 0},
      {"work that does not fit", 16, 16, 16, 16, 0xFFFFFFF0u, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TrueColourIconPlan plan = planTrueColourIcon(entrySized(c.w, c.h), probeSized(c.iw, c.ih, c.work));
    EXPECT_EQ(plan.drawable, c.drawable) << c.name;
    if (!c.drawable) continue;
    EXPECT_EQ(plan.drawWidth, c.drawW) << c.name;
    EXPECT_EQ(plan.drawHeight, c.drawH) << c.name;
    EXPECT_EQ(plan.dibRowBytes, c.row) << c.name;
    EXPECT_EQ(plan.workBytes, c.work) << c.name;
    // Work, picture, header, rows: in that order, none overlapping, the picture
    // on a multiple of 8, nothing past the block.
    EXPECT_GE(plan.pictureOffset, c.work) << c.name;
    EXPECT_LT(plan.pictureOffset, c.work + 8) << c.name;
    EXPECT_EQ(plan.pictureOffset % 8, 0u) << c.name;
    EXPECT_EQ(plan.pictureBytes, c.iw * c.ih * 4) << c.name;
    EXPECT_EQ(plan.dibOffset, plan.pictureOffset + plan.pictureBytes) << c.name;
    EXPECT_EQ(plan.blockLength, plan.dibOffset + 40 + c.row * c.drawH) << c.name;
  }
}

// The picture as the chooser must draw it: each pixel over white by the rule of
// laying over white, worked out here on its own.
Rgba overWhite(Rgba p) {
  // Adding 127 before dividing rounds to the nearest value: 100 at alpha 128 gives (12800 + 32385
  // + 127) / 255 = 177. Alpha becomes 255 so that the result compares equal to what dibPixel
  // returns.
  const unsigned a = p[3];
  for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
  p[3] = 255;
  return p;
}

// Takes four samples a pixel, each fitting a byte, so it suits only recipes like those of
// rgbaRecipe.
std::vector<Rgba> pngRgba(const fixtures::PngRecipe& r) {
  std::vector<Rgba> out;
  for (size_t i = 0; i < size_t{r.width} * r.height; ++i)
    out.push_back({static_cast<uint8_t>(r.samples[4 * i]), static_cast<uint8_t>(r.samples[4 * i + 1]),
                   static_cast<uint8_t>(r.samples[4 * i + 2]), static_cast<uint8_t>(r.samples[4 * i + 3])});
  return out;
}

fixtures::PngRecipe rgbaRecipe(uint32_t w, uint32_t h, uint32_t seed) {
  fixtures::PngRecipe r = fixtures::pngRecipe(w, h, fixtures::kPngRgbaType, 8);
  fixtures::fillPngSamples(r, seed);
  return r;
}

// When either start is refused, drawn stays false and the block stays empty, so check drawn before
// using dibPixel.
struct Drawn {
  bool drawn = false;
  TrueColourIconPlan plan;
  std::vector<uint8_t> block;
};

// The chooser's reads of entry 0 of the file, over a block with exactly the
// planned length, filled with a pattern first so that what is written shows.
Drawn drawEntry(const std::vector<uint8_t>& file) {
  BufferSource source(file.data(), file.size());
  Drawn d;
  IconStart start;
  TrueColourIconStart trueColour;
  if (!readIconStart(source, 0, &start) || !readTrueColourStart(source, start, &trueColour)) return d;
  d.plan = trueColour.plan;
  d.block.assign(d.plan.blockLength, 0xA5);
  d.drawn = readTrueColourIcon(source, trueColour, d.block.data(), d.block.size());
  return d;
}

// The bitmap's pixel (x, y), y counted from the top, as red, green, blue.
Rgba dibPixel(const Drawn& d, uint32_t x, uint32_t y) {
  const uint8_t* p = d.block.data() + d.plan.dibOffset + 40 + (d.plan.drawHeight - 1 - y) * d.plan.dibRowBytes + 3 * x;
  return {p[2], p[1], p[0], 255};
}

TEST(ChooserTrueColour, EachKindOfImageIsDrawnAsItsPictureOverWhiteClippedToItsPlace) {
  fixtures::DibImage soft = fixtures::makeDib(48, 48, fixtures::DibKind::Rgb32Alpha);
  fixtures::DibImage masked = fixtures::makeDib(24, 24, fixtures::DibKind::Rgb24);
  masked.mask = fixtures::checkerMask(24, 24);
  fixtures::DibImage small = fixtures::makeDib(20, 12, fixtures::DibKind::Rgb32Alpha);
  const fixtures::PngRecipe png48 = rgbaRecipe(48, 48, 3);
  const fixtures::PngRecipe png64 = rgbaRecipe(64, 40, 9);

  struct Case {
    const char* name;
    fixtures::IconEntry entry;
    std::vector<Rgba> picture;
    uint32_t pictureWidth;
    uint32_t drawW, drawH;
  };
  fixtures::IconEntry bigPlace = fixtures::entryFor(small);
  bigPlace.width = 40;
  bigPlace.height = 30;
  fixtures::IconEntry clippedPng = fixtures::pngEntry(fixtures::writePng(png64), 64, 40);
  clippedPng.width = 30;
  clippedPng.height = 20;
  const Case cases[] = {
      {"32 bits, soft alpha", fixtures::entryFor(soft), fixtures::expectedRgba(soft), 48, 48, 48},
      {"24 bits with a mask", fixtures::entryFor(masked), fixtures::expectedRgba(masked), 24, 24, 24},
      {"PNG 48", fixtures::pngEntry(fixtures::writePng(png48), 48, 48), pngRgba(png48), 48, 48, 48},
      {"a place larger than the image", bigPlace, fixtures::expectedRgba(small), 20, 20, 12},
      {"a PNG larger than its place", clippedPng, pngRgba(png64), 64, 30, 20},
  };
  for (const Case& c : cases) {
    const Drawn d = drawEntry(fixtures::buildIconFile({c.entry}));
    ASSERT_TRUE(d.drawn) << c.name;
    EXPECT_EQ(d.plan.drawWidth, c.drawW) << c.name;
    EXPECT_EQ(d.plan.drawHeight, c.drawH) << c.name;
    const uint8_t* h = d.block.data() + d.plan.dibOffset;
    EXPECT_EQ(loadU32(h + kBiSize), 40u) << c.name;
    EXPECT_EQ(loadI32(h + kBiWidth), int32_t(c.drawW)) << c.name;
    EXPECT_EQ(loadI32(h + kBiHeight), int32_t(c.drawH)) << c.name;
    EXPECT_EQ(loadU16(h + kBiPlanes), 1) << c.name;
    EXPECT_EQ(loadU16(h + kBiBitCount), 24) << c.name;
    EXPECT_EQ(loadU32(h + kBiCompression), 0u) << c.name;
    EXPECT_EQ(loadU32(h + kBiClrUsed), 0u) << c.name;
    int wrong = 0;
    for (uint32_t y = 0; y < c.drawH; ++y) {
      for (uint32_t x = 0; x < c.drawW; ++x) {
        const Rgba want = overWhite(c.picture[y * c.pictureWidth + x]);
        if (dibPixel(d, x, y) != want && ++wrong <= 3) ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ")";
      }
      const uint8_t* row = h + 40 + y * d.plan.dibRowBytes;
      for (uint32_t k = 3 * c.drawW; k < d.plan.dibRowBytes; ++k) EXPECT_EQ(row[k], 0) << c.name << ": padding";
    }
  }
}

TEST(ChooserTrueColour, WhatIsNotATrueColourIconOfNonzeroSizeIsNotDrawnThisWay) {
  const fixtures::PngRecipe png = rgbaRecipe(256, 256, 1);
  std::vector<uint8_t> broken = fixtures::writePng(rgbaRecipe(32, 32, 2));
  broken[broken.size() / 2] ^= 0x5a;  // inside the image data: its CRC fails
  fixtures::IconImage indexed = fixtures::makeImage(16, 16, 16);
  fixtures::DibImage compressed = fixtures::makeDib(16, 16, fixtures::DibKind::Rgb32Alpha);
  compressed.biCompression = 1;
  fixtures::IconEntry zeroHeight = fixtures::entryFor(fixtures::makeDib(16, 16, fixtures::DibKind::Rgb24));
  zeroHeight.height = 0;

  struct Case {
    const char* name;
    fixtures::IconEntry entry;
    bool started;  // probed and planned, then the decode fails
  };
  const Case cases[] = {
      {"a 256 PNG whose directory says 0", fixtures::pngEntry(fixtures::writePng(png), 256, 256), false},
      {"directory height 0", zeroHeight, false},
      {"an indexed image (drawn the indexed way)", fixtures::entryFor(indexed), false},
      {"a 32-bit bitmap of an unknown compression", fixtures::entryFor(compressed), false},
      {"a PNG whose data is broken", fixtures::pngEntry(broken, 32, 32), true},
      {"a PNG cut after its header",
       fixtures::pngEntry(std::vector<uint8_t>(broken.begin(), broken.begin() + 40), 32, 32), true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = fixtures::buildIconFile({c.entry});
    BufferSource source(file.data(), file.size());
    IconStart start;
    ASSERT_TRUE(readIconStart(source, 0, &start)) << c.name;
    TrueColourIconStart trueColour;
    EXPECT_EQ(readTrueColourStart(source, start, &trueColour), c.started) << c.name;
    if (!c.started) continue;
    std::vector<uint8_t> block(trueColour.plan.blockLength, 0);
    EXPECT_FALSE(readTrueColourIcon(source, trueColour, block.data(), block.size())) << c.name;
  }
}

TEST(ChooserTrueColour, TheBitmapIsWrittenOnlyIntoItsOwnPartOfABlockLargeEnough) {
  const fixtures::PngRecipe r = rgbaRecipe(9, 7, 5);
  fixtures::IconEntry entry = fixtures::pngEntry(fixtures::writePng(r), 9, 7);
  const std::vector<uint8_t> file = fixtures::buildIconFile({entry});
  BufferSource source(file.data(), file.size());
  IconStart start;
  TrueColourIconStart trueColour;
  ASSERT_TRUE(readIconStart(source, 0, &start));
  ASSERT_TRUE(readTrueColourStart(source, start, &trueColour));
  const TrueColourIconPlan& plan = trueColour.plan;

  // A block one byte short is refused before anything is read or written.
  std::vector<uint8_t> block(plan.blockLength, 0xA5);
  // Only the stated length is short; the vector keeps its full size, so a stray write to the last
  // byte would show in the comparison.
  EXPECT_FALSE(readTrueColourIcon(source, trueColour, block.data(), block.size() - 1));
  EXPECT_EQ(std::vector<uint8_t>(plan.blockLength, 0xA5), block);
  EXPECT_FALSE(writeTrueColourDib(plan, trueColour.probe, block.data(), block.size() - 1));
  EXPECT_EQ(std::vector<uint8_t>(plan.blockLength, 0xA5), block);

  // Writing the bitmap leaves the work and the picture as they were.
  const std::vector<uint8_t> before = block;
  // Nothing has been decoded, so the picture part still holds the 0xA5 fill. The write accepts
  // that, as this test looks at where bytes go, not at their colours.
  ASSERT_TRUE(writeTrueColourDib(plan, trueColour.probe, block.data(), block.size()));
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + plan.dibOffset, block.begin()));

  // A probe of another size is not the picture the plan was made for.
  TrueColourPlan other = trueColour.probe;
  // One pixel more in width is enough for a refusal, even though the block itself is long enough.
  other.width += 1;
  EXPECT_FALSE(writeTrueColourDib(plan, other, block.data(), block.size()));
}

}  // namespace
}  // namespace vuzazo
