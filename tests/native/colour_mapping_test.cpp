// The mapping measures each distinct colour once and gives its entry to every
// pixel of that colour: its indices must be those of a search for each pixel on
// its own, the nearest entry and the lowest of equals. Pictures whose colours
// come back all over them (so a cell's items mix many colours, in no order), of
// 2 to 65536 colours, on both sides of the sweep's 4096 pixels and of the exact
// path's 256 colours, over the reduction's own palette and over one full of
// ties and repeated entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/image/colour_reduction.h"

namespace vuzazo {
namespace {

enum class Kind {
  Scattered,  // colours all over the cube
  Clustered,  // colours packed in a 32-level box: few cells, each with thousands of items
  Distinct,   // every pixel its own colour
};

// colours distinct colours, each on at least one pixel, the pixels shuffled so
// one colour's pixels lie apart.
std::vector<uint8_t> pictureOf(Kind kind, uint32_t side, uint32_t colours) {
  const uint32_t pixels = side * side;
  std::vector<uint32_t> of(pixels);
  for (uint32_t p = 0; p < pixels; ++p) {
    const uint32_t k = p % colours;
    switch (kind) {
      case Kind::Scattered:  // an odd multiplier keeps the colours distinct
        of[p] = (k * 0x6f4a7bu + 0x123456u) & 0xffffff;
        break;
      case Kind::Clustered: {
        const uint32_t v = (k * 0x2b5u) & 0x7fff;
        of[p] = (96 + (v >> 10)) << 16 | (64 + ((v >> 5) & 31)) << 8 | (160 + (v & 31));
        break;
      }
      case Kind::Distinct:
        of[p] = (p % side) << 16 | (p / side) << 8 | (((p % side) * 3 + (p / side) * 5) & 255);
        break;
    }
  }
  std::mt19937 shuffle(side * 7919 + colours);
  if (kind != Kind::Distinct) std::shuffle(of.begin(), of.end(), shuffle);
  std::vector<uint8_t> rgba;
  for (const uint32_t c : of) rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
  return rgba;
}

// The first pixel whose index is not the lowest of its nearest entries among
// the first size of palette, by measuring every entry; -1 for none.
int64_t firstMisplaced(const std::vector<uint8_t>& rgba, const uint8_t (*palette)[3], uint32_t size,
                       const std::vector<uint8_t>& indices) {
  for (size_t p = 0; p < indices.size(); ++p) {
    const uint8_t* px = &rgba[p * 4];
    uint32_t best = 0, least = UINT32_MAX;
    for (uint32_t e = 0; e < size; ++e) {
      const int dr = px[0] - palette[e][0], dg = px[1] - palette[e][1], db = px[2] - palette[e][2];
      const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
      if (d < least) {
        least = d;
        best = e;
      }
    }
    if (indices[p] != best) return static_cast<int64_t>(p);
  }
  return -1;
}

TEST(ColourMapping, EachPixelTakesTheLowestNearestEntryOfItsColour) {
  struct Case {
    const char* name;
    Kind kind;
    uint32_t side, colours;
  };
  const Case cases[] = {
      {"2 colours, 8 x 8", Kind::Scattered, 8, 2},
      {"256 colours, 48 x 48", Kind::Scattered, 48, 256},
      {"257 colours, 48 x 48", Kind::Scattered, 48, 257},
      {"2000 clustered colours, 64 x 64", Kind::Clustered, 64, 2000},
      {"257 colours, 65 x 65", Kind::Scattered, 65, 257},
      {"3000 clustered colours, 65 x 65", Kind::Clustered, 65, 3000},
      {"200 colours, 256 x 256", Kind::Scattered, 256, 200},
      {"1000 colours, 256 x 256", Kind::Scattered, 256, 1000},
      {"12000 colours, 128 x 128", Kind::Scattered, 128, 12000},
      {"6000 clustered colours, 256 x 256", Kind::Clustered, 256, 6000},
      {"65536 colours, 256 x 256", Kind::Distinct, 256, 65536},
  };
  // A grid of six levels 50 apart, so a colour midway between levels is as
  // near to two or more entries, then 40 of its entries again.
  uint8_t ties[kReducedPaletteSize][3];
  for (uint32_t e = 0; e < 216; ++e) {
    ties[e][0] = uint8_t(e / 36 * 50);
    ties[e][1] = uint8_t(e / 6 % 6 * 50);
    ties[e][2] = uint8_t(e % 6 * 50);
  }
  for (uint32_t e = 216; e < kReducedPaletteSize; ++e) {
    const uint8_t* again = ties[215 - (e - 216) * 5];
    std::copy(again, again + 3, ties[e]);
  }
  // One working memory for every case, never cleared: each mapping must leave
  // its tables as the next one needs them.
  std::vector<uint8_t> work(reductionWorkBytes(256 * 256), 0xa5);
  const uint32_t workBytes = static_cast<uint32_t>(work.size());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<uint8_t> rgba = pictureOf(k.kind, k.side, k.colours);
    const uint32_t pixels = k.side * k.side;
    ReducedPalette palette;
    ReductionResult result;
    std::vector<uint8_t> indices(pixels, 0xee);
    ASSERT_TRUE(reduceColours(rgba.data(), pixels, work.data(), workBytes, &palette, indices.data(), &result));
    ASSERT_EQ(result.distinctColours, k.colours);
    EXPECT_EQ(firstMisplaced(rgba, palette.rgb, palette.size, indices), -1) << "reduced";
    using Palette = const uint8_t(*)[3];
    for (const Palette to : {Palette{palette.rgb}, Palette{ties}}) {
      indices.assign(pixels, 0xee);
      ASSERT_TRUE(mapToPalette(rgba.data(), pixels, to, kReducedPaletteSize, work.data(), workBytes, indices.data()));
      EXPECT_EQ(firstMisplaced(rgba, to, kReducedPaletteSize, indices), -1)
          << (to == palette.rgb ? "mapped to its own palette" : "mapped to the palette of ties");
    }
  }
}

}  // namespace
}  // namespace vuzazo
