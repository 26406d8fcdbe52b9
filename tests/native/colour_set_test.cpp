// The colour set against plain definitions: the partition as a stable sort of
// the pixels by their cell, each item's colour within the cell from its bits
// one by one; and the walks (the distinct colours, their order and counts, the
// sums of the 5-bit cells) against a map of the pixels' colours.
#include "core/image/colour_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace vuzazo {
namespace {

uint32_t bit(uint32_t v, uint32_t n) { return (v >> n) & 1; }

// r7 g7 b7 r6 g6 b6 r5 g5 b5 r4 g4 b4.
uint32_t plainCell(const uint8_t* p) {
  uint32_t cell = 0;
  for (uint32_t n = 7; n >= 4; --n) cell = cell << 3 | bit(p[0], n) << 2 | bit(p[1], n) << 1 | bit(p[2], n);
  return cell;
}

// r3 g3 b3, then the low three bits of red, green and blue.
uint32_t plainInCell(const uint8_t* p) {
  return (bit(p[0], 3) << 2 | bit(p[1], 3) << 1 | bit(p[2], 3)) << 9 | (p[0] & 7u) << 6 | (p[1] & 7u) << 3 |
         (p[2] & 7u);
}

struct SetMemory {
  std::vector<uint32_t> items, cellStart = std::vector<uint32_t>(2 * (kColourCells + 1), 0xdeadbeef);
  std::vector<uint32_t> seen = std::vector<uint32_t>(2 * kCellWords, 0xdeadbeef);
  std::vector<uint32_t> count = std::vector<uint32_t>(kCellColours, 0xdeadbeef);
  ColourSet set;
  explicit SetMemory(uint32_t pixels) : items(pixels) {
    set = {items.data(), cellStart.data(), seen.data(), count.data()};
  }
  bool walkTablesClear() const {
    return std::all_of(seen.begin(), seen.end(), [](uint32_t w) { return w == 0; }) &&
           std::all_of(count.begin(), count.end(), [](uint32_t w) { return w == 0; });
  }
};

// Pixels of every value in each channel, then random ones, many in runs and
// of few colours, the fourth byte random (the set ignores it). clustered: all
// but the first 256 in two 4-bit cells, so that a cell holds thousands of
// items.
std::vector<uint8_t> samplePixels(uint32_t pixels, uint32_t seed, bool clustered = false) {
  std::mt19937 random(seed);
  std::vector<uint8_t> rgba(size_t{pixels} * 4);
  for (uint32_t i = 0; i < pixels; ++i) {
    uint8_t* p = &rgba[size_t{i} * 4];
    if (clustered && i >= 256) {
      const uint32_t v = random();
      p[0] = static_cast<uint8_t>(0x40 | (v & 15));
      p[1] = static_cast<uint8_t>((v & 0x100 ? 0x90 : 0xa0) | ((v >> 4) & 15));
      p[2] = static_cast<uint8_t>(0xf0 | ((v >> 12) & 15));
    } else if (i < 256) {
      p[0] = static_cast<uint8_t>(i);
      p[1] = static_cast<uint8_t>(255 - i);
      p[2] = static_cast<uint8_t>(i * 7);
    } else if (i % 5 == 0) {
      std::memcpy(p, p - 4, 3);
    } else if (i % 3 == 0) {
      p[0] = static_cast<uint8_t>(random() & 0xf1);
      p[1] = static_cast<uint8_t>(random() & 0x3c);
      p[2] = static_cast<uint8_t>(random() | 0x0f);
    } else {
      p[0] = static_cast<uint8_t>(random());
      p[1] = static_cast<uint8_t>(random());
      p[2] = static_cast<uint8_t>(random());
    }
    p[3] = static_cast<uint8_t>(random());
  }
  return rgba;
}

TEST(ColourSet, PartitionIsAStableSortByCellAndLeavesTheWalkTablesClear) {
  for (const uint32_t pixels : {1u, 2u, 255u, 4099u, 70001u}) {
    const std::vector<uint8_t> rgba = samplePixels(pixels, pixels);
    SetMemory memory(pixels);
    partitionPixels(memory.set, rgba.data(), pixels);
    std::vector<std::pair<uint32_t, uint32_t>> expected;  // cell, item
    for (uint32_t i = 0; i < pixels; ++i)
      expected.emplace_back(plainCell(&rgba[size_t{i} * 4]), i << kCellColourBits | plainInCell(&rgba[size_t{i} * 4]));
    std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (uint32_t at = 0; at < pixels; ++at)
      ASSERT_EQ(memory.items[at], expected[at].second) << pixels << " pixels, item " << at;
    for (uint32_t cell = 0; cell <= kColourCells; ++cell) {
      const uint32_t before = static_cast<uint32_t>(
          std::count_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first < cell; }));
      ASSERT_EQ(memory.cellStart[cell], before) << pixels << " pixels, cell " << cell;
    }
    EXPECT_TRUE(memory.walkTablesClear()) << pixels << " pixels";
  }
}

TEST(ColourSet, WalksGiveEachDistinctColourInCellOrderWithItsPixelsAndTheSumsOfEachFiveBitCell) {
  struct Case {
    uint32_t pixels;
    bool clustered;
  };
  for (const auto [pixels, clustered] : {Case{3, false}, Case{300, false}, Case{65536, false}, Case{9000, true}}) {
    SCOPED_TRACE(clustered ? "clustered" : "spread");
    const std::vector<uint8_t> rgba = samplePixels(pixels, 7 * pixels, clustered);
    SetMemory memory(pixels);
    partitionPixels(memory.set, rgba.data(), pixels);

    // (cell, colour within it) -> pixels; and 5-bit levels -> plain sums.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> colours;
    struct Sums {
      uint32_t count = 0, red = 0, green = 0, blue = 0;
      int64_t squares = 0;
    };
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, Sums> halves;
    for (uint32_t i = 0; i < pixels; ++i) {
      const uint8_t* p = &rgba[size_t{i} * 4];
      ++colours[{plainCell(p), plainInCell(p)}];
      // The 5-bit cells in the set's order: by 4-bit cell, then by the fifth bits.
      Sums& s = halves[{plainCell(p), bit(p[0], 3) << 2 | bit(p[1], 3) << 1 | bit(p[2], 3), 0}];
      ++s.count;
      s.red += p[0];
      s.green += p[1];
      s.blue += p[2];
      s.squares += p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    }

    EXPECT_EQ(countColours(memory.set), colours.size()) << pixels << " pixels";
    std::vector<std::pair<uint32_t, uint32_t>> visited;  // packed colour, pixels
    forEachColour(memory.set, [&](const uint8_t* rgb, uint32_t n) {
      visited.emplace_back(uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2], n);
    });
    ASSERT_EQ(visited.size(), colours.size()) << pixels << " pixels";
    std::map<uint32_t, uint32_t> packedPixels;
    for (uint32_t i = 0; i < pixels; ++i) ++packedPixels[packRgb(&rgba[size_t{i} * 4])];
    size_t rank = 0;
    for (const auto& [key, n] : colours) {
      const uint32_t found = visited[rank].first;
      const uint8_t rgb[3] = {static_cast<uint8_t>(found >> 16), static_cast<uint8_t>(found >> 8),
                              static_cast<uint8_t>(found)};
      ASSERT_EQ(std::make_pair(plainCell(rgb), plainInCell(rgb)), key) << pixels << " pixels, colour " << rank;
      ASSERT_EQ(visited[rank].second, n) << pixels << " pixels, colour " << rank;
      ASSERT_EQ(packedPixels[found], n);
      ++rank;
    }

    std::vector<ColourMoments> cells(pixels < 32768 ? pixels : 32768);
    const uint32_t listed = listCells(memory.set, cells.data());
    ASSERT_EQ(listed, halves.size()) << pixels << " pixels";
    rank = 0;
    for (const auto& [where, s] : halves) {
      const ColourMoments& m = cells[rank++];
      EXPECT_EQ(m.count, s.count);
      EXPECT_EQ(m.red, s.red);
      EXPECT_EQ(m.green, s.green);
      EXPECT_EQ(m.blue, s.blue);
      EXPECT_EQ(m.squares, s.squares);
      // The key: the cell's 5-bit levels, those of a pixel of it.
      const uint32_t r5 = m.key >> 16, g5 = (m.key >> 8) & 255, b5 = m.key & 255;
      const uint8_t corner[3] = {static_cast<uint8_t>(r5 << 3), static_cast<uint8_t>(g5 << 3),
                                 static_cast<uint8_t>(b5 << 3)};
      EXPECT_EQ(plainCell(corner), std::get<0>(where)) << "cell " << rank - 1;
      EXPECT_EQ(bit(corner[0], 3) << 2 | bit(corner[1], 3) << 1 | bit(corner[2], 3), std::get<1>(where));
    }
    EXPECT_TRUE(memory.walkTablesClear()) << pixels << " pixels";
  }
}

}  // namespace
}  // namespace vuzazo
