// Laying over white and the reduction to 256 colours: exact results up to 256
// colours, a full palette and each pixel's nearest entry beyond, one white entry,
// the same result whatever the working memory held or the pixels' order, and
// the working memory's bounds.
#include "core/image/colour_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "core/image/over_white.h"

namespace vuzazo {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

std::vector<uint8_t> pictureOf(const std::vector<Rgb>& colours) {
  std::vector<uint8_t> rgba;
  for (const Rgb& c : colours) rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
  return rgba;
}

struct Reduced {
  bool ok = false;
  ReducedPalette palette;
  ReductionResult result;
  std::vector<uint8_t> indices;
};

// fill: what the working memory holds before, to catch a read of it unwritten.
// offset: how far the working memory starts from an aligned address.
Reduced reduce(const std::vector<uint8_t>& rgba, uint8_t fill = 0, uint32_t offset = 0) {
  const uint32_t pixels = static_cast<uint32_t>(rgba.size() / 4);
  const uint32_t need = reductionWorkBytes(pixels);
  std::vector<uint8_t> work(need + offset, fill);
  Reduced out;
  out.indices.assign(pixels, 0xee);
  out.ok =
      reduceColours(rgba.data(), pixels, work.data() + offset, need, &out.palette, out.indices.data(), &out.result);
  return out;
}

uint32_t distance(const uint8_t* a, const uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

uint32_t distinctOf(const std::vector<uint8_t>& rgba) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i < rgba.size(); i += 4) seen.insert(uint32_t{rgba[i]} << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
  return static_cast<uint32_t>(seen.size());
}

// Everything a reduction promises about any picture, measured by brute force.
void expectSound(const std::vector<uint8_t>& rgba, const Reduced& got) {
  ASSERT_TRUE(got.ok);
  const uint32_t pixels = static_cast<uint32_t>(rgba.size() / 4);
  const uint32_t distinct = distinctOf(rgba);
  EXPECT_EQ(got.result.distinctColours, distinct);
  EXPECT_EQ(got.result.exact, distinct <= 256);
  EXPECT_EQ(got.palette.size, std::min(distinct, 256u));
  for (uint32_t i = got.palette.size; i < kReducedPaletteSize; ++i)
    EXPECT_EQ(got.palette.rgb[i][0] | got.palette.rgb[i][1] | got.palette.rgb[i][2], 0) << "unused entry " << i;

  bool anyWhite = false;
  for (uint32_t p = 0; p < pixels; ++p) {
    const uint8_t* px = &rgba[p * 4];
    anyWhite |= px[0] == 255 && px[1] == 255 && px[2] == 255;
    const uint32_t index = got.indices[p];
    ASSERT_LT(index, got.palette.size) << "pixel " << p;
    const uint32_t mine = distance(px, got.palette.rgb[index]);
    if (got.result.exact) {
      ASSERT_EQ(mine, 0u) << "pixel " << p << " lost its colour";
      continue;
    }
    uint32_t least = mine;
    for (uint32_t e = 0; e < got.palette.size; ++e) least = std::min(least, distance(px, got.palette.rgb[e]));
    ASSERT_EQ(mine, least) << "pixel " << p << " not at its nearest entry";
  }

  uint32_t whites = 0, whiteAt = 0;
  for (uint32_t e = 0; e < got.palette.size; ++e)
    if (got.palette.rgb[e][0] + got.palette.rgb[e][1] + got.palette.rgb[e][2] == 765) {
      ++whites;
      whiteAt = e;
    }
  EXPECT_EQ(got.result.hasWhite, anyWhite);
  EXPECT_EQ(whites, anyWhite ? 1u : 0u);
  EXPECT_EQ(got.result.whiteIndex, anyWhite ? whiteAt : 0u);
}

double psnrOf(const std::vector<uint8_t>& rgba, const Reduced& got) {
  double se = 0;
  for (size_t p = 0; p < got.indices.size(); ++p) se += distance(&rgba[p * 4], got.palette.rgb[got.indices[p]]);
  return 10 * std::log10(255.0 * 255.0 * 3 * static_cast<double>(got.indices.size()) / se);
}

// A smooth field of many colours: a plasma-like sum of waves, integer only.
std::vector<uint8_t> field(uint32_t side, uint32_t seed) {
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const double u = x * 6.0 / side + seed, v = y * 6.0 / side;
      const double p = std::sin(u) + std::sin(v * 1.3) + std::sin((u + v) * 0.7);
      rgba.insert(rgba.end(),
                  {static_cast<uint8_t>(128 + 127 * std::sin(p)), static_cast<uint8_t>(128 + 127 * std::sin(p + 2)),
                   static_cast<uint8_t>(x * 255 / (side - 1)), 255});
    }
  return rgba;
}

TEST(OverWhite, EachChannelIsItsShareOverWhite) {
  struct Case {
    uint8_t c, a, want;
  };
  // Worked by hand: (c a + 255 (255 - a) + 127) / 255, rounded down.
  const Case cases[] = {
      {0, 0, 255},     {100, 0, 255}, {255, 0, 255},  // nothing covers: white, whatever the colour
      {0, 1, 254},     {100, 1, 254}, {255, 1, 255},   {0, 254, 1},     {100, 254, 101},
      {255, 254, 255}, {0, 255, 0},   {100, 255, 100}, {255, 255, 255}, {128, 128, 191},
  };
  for (const Case& k : cases) {
    uint8_t px[2 * 3 * 4];
    // The same pixel in every place of a 3 x 2 picture, in every channel.
    for (uint32_t i = 0; i < 6; ++i) {
      px[i * 4 + 0] = px[i * 4 + 1] = px[i * 4 + 2] = k.c;
      px[i * 4 + 3] = k.a;
    }
    layOverWhite({px, 3, 2});
    for (uint32_t i = 0; i < 6; ++i) {
      for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(px[i * 4 + c], k.want) << "c " << int(k.c) << " a " << int(k.a);
      EXPECT_EQ(px[i * 4 + 3], 255) << "alpha left at " << int(k.a);
    }
  }
}

TEST(OverWhite, ChannelsAreLaidIndependently) {
  uint8_t px[] = {10, 200, 255, 51, 7, 8, 9, 255};
  layOverWhite({px, 2, 1});
  // 51 is a fifth of full cover: 10/5 + 204 = 206, 200/5 + 204 = 244, 255 stays.
  const uint8_t want[] = {206, 244, 255, 255, 7, 8, 9, 255};
  EXPECT_EQ(0, std::memcmp(px, want, sizeof want));
}

// Every pixel of a picture, translucent ones beside opaque ones and the last
// of an odd count, laid to the nearest of c a / 255 plus what white shows
// through, and no byte past the picture touched.
TEST(OverWhite, EachPixelIsLaidWhateverItsNeighbourAndTheCountsParity) {
  const uint8_t alphas[] = {255, 0, 255, 255, 128, 255, 1, 254, 255, 255, 77, 200, 255};
  for (const uint32_t width : {1u, 2u, 3u, 5u, 13u}) {
    for (const uint32_t height : {1u, 3u}) {
      const uint32_t pixels = width * height;
      std::vector<uint8_t> px(pixels * 4 + 4, 0x5a);
      for (uint32_t i = 0; i < pixels; ++i) {
        px[i * 4 + 0] = uint8_t(i * 37);
        px[i * 4 + 1] = uint8_t(255 - i * 11);
        px[i * 4 + 2] = uint8_t(i * 91 + 3);
        px[i * 4 + 3] = alphas[(i + width) % sizeof alphas];
      }
      const std::vector<uint8_t> before = px;
      layOverWhite({px.data(), width, height});
      for (uint32_t i = 0; i < pixels; ++i) {
        const uint32_t a = before[i * 4 + 3];
        for (uint32_t c = 0; c < 3; ++c) {
          const double laid = before[i * 4 + c] * a / 255.0 + (255 - a);
          EXPECT_EQ(px[i * 4 + c], std::lround(laid)) << width << " x " << height << ", pixel " << i << " alpha " << a;
        }
        EXPECT_EQ(px[i * 4 + 3], 255) << width << " x " << height << ", pixel " << i;
      }
      EXPECT_EQ(std::vector<uint8_t>(px.end() - 4, px.end()), std::vector<uint8_t>(4, 0x5a))
          << width << " x " << height;
    }
  }
}

TEST(ColourReduction, UpTo256ColoursEveryPixelKeepsItsColour) {
  struct Case {
    const char* name;
    std::vector<Rgb> colours;
  };
  std::vector<Rgb> all256, withWhite;
  for (uint32_t i = 0; i < 256; ++i) all256.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  for (uint32_t i = 0; i < 200; ++i) withWhite.push_back({uint8_t(255 - i % 3), 255, uint8_t(255 - i % 5)});
  std::vector<Rgb> repeated;
  for (uint32_t i = 0; i < 1000; ++i) repeated.push_back(all256[(i * 37) % 256]);
  // White is the last of 256 colours (and of the palette, in ascending order):
  // every other colour must still be told from it when looked up.
  std::vector<Rgb> whiteLast, whiteLastMixed;
  for (uint32_t i = 0; i < 255; ++i) whiteLast.push_back({uint8_t(i * 3), uint8_t(i * 101), uint8_t(255 - i)});
  whiteLast.push_back({255, 255, 255});
  for (uint32_t i = 0; i < 4000; ++i) whiteLastMixed.push_back(whiteLast[(i * 97 + i / 256) % 256]);
  const Case cases[] = {
      {"one colour", {{12, 34, 56}}},
      {"one white pixel", {{255, 255, 255}}},
      {"two colours", {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}}},
      {"256 colours", all256},
      {"256 colours, each many times", repeated},
      {"near-whites and white", withWhite},
      {"255 colours and white, mixed", whiteLastMixed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<uint8_t> rgba = pictureOf(k.colours);
    const Reduced got = reduce(rgba);
    expectSound(rgba, got);
    EXPECT_TRUE(got.result.exact);
  }
}

TEST(ColourReduction, ExactPaletteHoldsEachColourOnce) {
  std::vector<Rgb> colours;
  for (uint32_t i = 0; i < 300; ++i) colours.push_back({uint8_t(i % 6 * 40), uint8_t(i % 7 * 30), 9});
  const Reduced got = reduce(pictureOf(colours));
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.palette.size, 42u);
  std::set<uint32_t> entries;
  for (uint32_t e = 0; e < got.palette.size; ++e)
    entries.insert(uint32_t{got.palette.rgb[e][0]} << 16 | got.palette.rgb[e][1] << 8 | got.palette.rgb[e][2]);
  EXPECT_EQ(entries.size(), 42u);
}

TEST(ColourReduction, Beyond256ColoursEachPixelTakesItsNearestEntry) {
  struct Case {
    const char* name;
    std::vector<uint8_t> rgba;
  };
  std::vector<Rgb> c257;
  for (uint32_t i = 0; i < 257; ++i) c257.push_back({uint8_t(i), uint8_t(i / 2), uint8_t(255 - i / 3)});
  // More colours than the exact split takes, packed in 16 of the 5-bit cells:
  // the box split runs out of cells to cut and the palette is filled up.
  std::vector<Rgb> fewCells;
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t g = 0; g < 16; ++g)
      for (uint32_t b = 0; b < 32; ++b) fewCells.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
  std::vector<Rgb> nearWhite;  // many colours that average to white but are not
  for (uint32_t i = 0; i < 3000; ++i)
    nearWhite.push_back({uint8_t(255 - (i % 3 == 0)), uint8_t(255 - (i % 3 == 1)), uint8_t(250 + i % 6)});
  for (uint32_t i = 0; i < 600; ++i) nearWhite.push_back({uint8_t(i), uint8_t(i * 3), uint8_t(i * 5)});
  std::vector<uint8_t> withWhite = field(80, 1);
  for (size_t i = 0; i < withWhite.size(); i += 4 * 7) withWhite[i] = withWhite[i + 1] = withWhite[i + 2] = 255;
  const Case cases[] = {
      {"257 colours", pictureOf(c257)},
      {"many colours in few cells", pictureOf(fewCells)},
      {"near-whites but no white", pictureOf(nearWhite)},
      {"smooth field of 1600 colours", field(40, 2)},
      {"smooth field, 5-bit split", field(96, 3)},
      {"smooth field with white", withWhite},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Reduced got = reduce(k.rgba);
    expectSound(k.rgba, got);
    EXPECT_FALSE(got.result.exact);
    EXPECT_EQ(got.palette.size, 256u);
  }
}

// The fixed palette of 8 reds, 8 greens and 4 blues, each pixel at its nearest:
// what a reduction that does not look at the picture gets.
double uniformPsnr(const std::vector<uint8_t>& rgba) {
  const uint32_t levels[3] = {8, 8, 4};
  double se = 0;
  for (size_t i = 0; i < rgba.size(); i += 4)
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t step = (rgba[i + c] * (levels[c] - 1) + 127) / 255;
      const double d = rgba[i + c] - step * 255.0 / (levels[c] - 1);
      se += d * d;
    }
  return 10 * std::log10(255.0 * 255.0 * 3 * static_cast<double>(rgba.size() / 4) / se);
}

TEST(ColourReduction, SmoothFieldKeepsItsLook) {
  for (uint32_t side : {48u, 128u}) {  // the exact split and the 5-bit split
    const std::vector<uint8_t> rgba = field(side, side / 16);
    const Reduced got = reduce(rgba);
    ASSERT_TRUE(got.ok);
    EXPECT_GT(got.result.distinctColours, 1000u);
    // About 36 and 35 dB, against 24 for the uniform palette.
    EXPECT_GT(psnrOf(rgba, got), uniformPsnr(rgba) + 6) << side;
  }
}

TEST(ColourReduction, SameResultWhateverTheWorkHeldOrWhereItStarts) {
  std::vector<uint8_t> rgba = field(100, 5);
  for (size_t i = 0; i < rgba.size(); i += 4 * 11) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  const Reduced first = reduce(rgba, 0x00, 0);
  ASSERT_TRUE(first.ok);
  for (const auto& [fill, offset] : {std::pair<uint8_t, uint32_t>{0x00, 0}, {0xff, 1}, {0xa5, 3}, {0x5a, 6}}) {
    const Reduced again = reduce(rgba, fill, offset);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(0, std::memcmp(&first.palette, &again.palette, sizeof first.palette)) << int(fill);
    EXPECT_EQ(first.indices, again.indices) << int(fill);
    EXPECT_EQ(first.result.whiteIndex, again.result.whiteIndex);
  }
}

TEST(ColourReduction, PixelOrderDoesNotChangeThePaletteOrAnyPixelsEntry) {
  for (uint32_t side : {40u, 100u}) {  // the exact split and the 5-bit split
    const std::vector<uint8_t> rgba = field(side, 6);
    const uint32_t pixels = side * side;
    std::vector<uint32_t> order(pixels);
    for (uint32_t i = 0; i < pixels; ++i) order[i] = (i * 7919u) % pixels;  // 7919 is prime, so a permutation
    std::vector<uint8_t> shuffled(rgba.size());
    for (uint32_t i = 0; i < pixels; ++i) std::memcpy(&shuffled[i * 4], &rgba[order[i] * 4], 4);
    const Reduced a = reduce(rgba), b = reduce(shuffled);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(0, std::memcmp(&a.palette, &b.palette, sizeof a.palette)) << side;
    for (uint32_t i = 0; i < pixels; ++i) ASSERT_EQ(b.indices[i], a.indices[order[i]]) << side << " pixel " << i;
  }
}

TEST(ColourReduction, ExactPaletteIsTheSameWhateverThePixelOrder) {
  std::vector<Rgb> colours;
  for (uint32_t i = 0; i < 3000; ++i)
    colours.push_back({uint8_t(i % 16 * 17), uint8_t(i % 13 * 19), uint8_t(i % 256 == 0 ? 255 : 40)});
  std::vector<Rgb> reversed(colours.rbegin(), colours.rend());
  const std::vector<uint8_t> a = pictureOf(colours), b = pictureOf(reversed);
  const Reduced first = reduce(a), second = reduce(b);
  expectSound(a, first);
  expectSound(b, second);
  ASSERT_TRUE(first.result.exact);
  EXPECT_EQ(0, std::memcmp(&first.palette, &second.palette, sizeof first.palette));
  for (size_t i = 0; i < colours.size(); ++i)
    ASSERT_EQ(first.indices[i], second.indices[colours.size() - 1 - i]) << "pixel " << i;
}

// Decoding maps a picture to the palette inspection made, all 256 entries as the
// record's palette holds them: it must give the reduction's own indices, for
// every path the reduction takes (few colours with and without black and
// white, the exact split, the 5-bit split, white pinned), whatever the working
// memory held.
TEST(ColourReduction, MappingToItsOwnPaletteGivesItsIndices) {
  struct Case {
    const char* name;
    std::vector<uint8_t> rgba;
  };
  std::vector<Rgb> fewWithBlack, c257;
  for (uint32_t i = 0; i < 200; ++i)
    fewWithBlack.push_back({uint8_t(i % 5 == 0 ? 0 : i), uint8_t(i % 5 == 0 ? 0 : i * 7), 9});
  for (uint32_t i = 0; i < 257; ++i) c257.push_back({uint8_t(i), uint8_t(i / 2), uint8_t(255 - i / 3)});
  std::vector<uint8_t> withWhite = field(80, 1), smallWithWhite = field(32, 4);
  for (size_t i = 0; i < withWhite.size(); i += 4 * 7) withWhite[i] = withWhite[i + 1] = withWhite[i + 2] = 255;
  for (size_t i = 0; i < smallWithWhite.size(); i += 4 * 5)
    smallWithWhite[i] = smallWithWhite[i + 1] = smallWithWhite[i + 2] = i % 3 ? 255 : 0;
  const Case cases[] = {
      {"one colour", pictureOf({{1, 2, 3}, {1, 2, 3}})},
      {"few colours with black", pictureOf(fewWithBlack)},
      {"257 colours", pictureOf(c257)},
      {"32 x 32 field with white and black", smallWithWhite},
      {"smooth field of 1600 colours", field(40, 2)},
      {"smooth field with white, 5-bit split", withWhite},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Reduced want = reduce(k.rgba);
    ASSERT_TRUE(want.ok);
    const uint32_t pixels = static_cast<uint32_t>(k.rgba.size() / 4);
    const uint32_t need = reductionWorkBytes(pixels);
    for (const uint8_t fill : {0x00, 0xa5}) {
      std::vector<uint8_t> work(need, fill), indices(pixels, 0xee);
      ASSERT_TRUE(mapToPalette(k.rgba.data(), pixels, want.palette.rgb, kReducedPaletteSize, work.data(), need,
                               indices.data()));
      ASSERT_EQ(indices, want.indices) << int(fill);
    }
    std::vector<uint8_t> work(need);
    std::vector<uint8_t> indices(pixels, 0xee);
    EXPECT_FALSE(mapToPalette(k.rgba.data(), pixels, want.palette.rgb, kReducedPaletteSize, work.data(), need - 1,
                              indices.data()));
    EXPECT_FALSE(mapToPalette(k.rgba.data(), pixels, want.palette.rgb, 0, work.data(), need, indices.data()));
    EXPECT_EQ(indices, std::vector<uint8_t>(pixels, 0xee)) << "nothing written on a refusal";
  }
}

// Inspection asks for the palette alone: the same palette and result as with
// the indices, on each path (few colours, the exact split, the 5-bit split).
TEST(ColourReduction, PaletteAloneIsThePaletteWithIndices) {
  std::vector<uint8_t> withWhite = field(90, 3);
  for (size_t i = 0; i < withWhite.size(); i += 4 * 9) withWhite[i] = withWhite[i + 1] = withWhite[i + 2] = 255;
  for (const std::vector<uint8_t>& rgba : {field(8, 1), field(40, 2), withWhite}) {
    const Reduced want = reduce(rgba);
    ASSERT_TRUE(want.ok);
    const uint32_t pixels = static_cast<uint32_t>(rgba.size() / 4);
    std::vector<uint8_t> work(reductionWorkBytes(pixels), 0xa5);
    ReducedPalette palette;
    ReductionResult result;
    ASSERT_TRUE(reduceColours(rgba.data(), pixels, work.data(), static_cast<uint32_t>(work.size()), &palette, nullptr,
                              &result));
    EXPECT_EQ(0, std::memcmp(&palette, &want.palette, sizeof palette)) << pixels;
    EXPECT_EQ(result.distinctColours, want.result.distinctColours);
    EXPECT_EQ(result.exact, want.result.exact);
    EXPECT_EQ(result.hasWhite, want.result.hasWhite);
    EXPECT_EQ(result.whiteIndex, want.result.whiteIndex);
  }
}

// Over any palette, not only the reduction's: each pixel its nearest entry, the
// lowest of equals (the palette below repeats entries).
TEST(ColourReduction, MappingTakesTheLowestNearestEntry) {
  uint8_t palette[6][3] = {{10, 10, 10}, {200, 0, 0}, {10, 10, 10}, {0, 0, 200}, {0, 200, 0}, {0, 0, 200}};
  for (const uint32_t side : {8u, 60u, 100u}) {  // few colours; many, swept; many, by cell lists
    const std::vector<uint8_t> rgba = field(side, 8);
    const uint32_t pixels = side * side;
    std::vector<uint8_t> work(reductionWorkBytes(pixels), 0x5a), indices(pixels);
    ASSERT_TRUE(
        mapToPalette(rgba.data(), pixels, palette, 6, work.data(), static_cast<uint32_t>(work.size()), indices.data()));
    for (uint32_t p = 0; p < pixels; ++p) {
      uint32_t best = 0;
      for (uint32_t e = 1; e < 6; ++e)
        if (distance(&rgba[p * 4], palette[e]) < distance(&rgba[p * 4], palette[best])) best = e;
      ASSERT_EQ(indices[p], best) << side << " pixel " << p;
    }
  }
}

TEST(ColourReduction, WorkingMemory) {
  EXPECT_GT(reductionWorkBytes(0), 0u);
  // Bounded at the largest picture: a few MiB.
  EXPECT_GT(reductionWorkBytes(kMaxReductionPixels), 0u);
  EXPECT_LE(reductionWorkBytes(kMaxReductionPixels), 6u << 20);
  EXPECT_EQ(reductionWorkBytes(kMaxReductionPixels + 1), 0u);
  EXPECT_EQ(reductionWorkBytes(UINT32_MAX), 0u);
  for (uint32_t n : {1u, 1000u, 70000u}) EXPECT_LE(reductionWorkBytes(n), reductionWorkBytes(n + 1)) << n;

  const std::vector<uint8_t> rgba = field(20, 7);
  const uint32_t need = reductionWorkBytes(400);
  std::vector<uint8_t> work(need);
  std::vector<uint8_t> indices(400, 0xee);
  ReducedPalette palette;
  palette.size = 77;
  ReductionResult result;
  result.distinctColours = 77;
  EXPECT_FALSE(reduceColours(rgba.data(), 400, work.data(), need - 1, &palette, indices.data(), &result));
  EXPECT_EQ(palette.size, 77u);  // nothing written
  EXPECT_EQ(result.distinctColours, 77u);
  EXPECT_EQ(indices, std::vector<uint8_t>(400, 0xee));
  EXPECT_TRUE(reduceColours(rgba.data(), 400, work.data(), need, &palette, indices.data(), &result));
  EXPECT_EQ(result.distinctColours, distinctOf(rgba));

  EXPECT_TRUE(reduceColours(rgba.data(), 0, work.data(), reductionWorkBytes(0), &palette, nullptr, &result));
  EXPECT_EQ(palette.size, 0u);
  EXPECT_EQ(result.distinctColours, 0u);
}

}  // namespace
}  // namespace vuzazo
