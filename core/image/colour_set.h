// The distinct colours of an opaque picture, told apart without a table of the
// whole colour cube. The pixels are first sorted by their 4-bit cell (16 levels a
// channel, 4096 cells) with one counting pass and one placing pass, each pixel
// kept as its index and its colour within the cell in one 32-bit item. A cell's
// colours are then told apart in a 4096-bit table and 4096 counts of its own,
// small enough to stay in the nearest cache, instead of 2 MiB of bits that every
// pixel would touch at random. Walking the cells in order, and each cell's table
// in order, gives the distinct colours in one fixed order whatever the pixels'
// order. The order nests boxes of the cube: the eight 4-bit cells of one 3-bit
// cell (32 levels a channel) come together, those of one 2-bit cell, and so on;
// within a cell the colours of one 5-bit cell (8 levels a channel), so a walk
// stays in one small box for 512 colours at a time and in larger ones longer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/image/colour_moments.h"
#include "core/image/picture.h"

namespace vuzazo {

constexpr uint32_t kColourCells = 4096;  // 16 x 16 x 16
constexpr uint32_t kCellColours = 4096;  // 16 x 16 x 16 colours in each
// The seen tables are of 32-bit words: on the 32-bit module a 64-bit word's bit
// takes a double-word shift, its count and lowest bit calls into the runtime.
constexpr uint32_t kCellWords = kCellColours / 32;
constexpr uint32_t kCellColourBits = 12;
// A pixel's index takes the bits above the colour within its cell.
constexpr uint32_t kMaxColourSetPixels = uint32_t{1} << (32 - kCellColourBits);

struct ColourSet {
  uint32_t* items = nullptr;      // one a pixel: index << 12 | colour within the cell, in cell order
  uint32_t* cellStart = nullptr;  // 2 x (kColourCells + 1): each cell's first item, then the end; then room to count
  uint32_t* seen = nullptr;       // 2 x kCellWords: the colours of the cell being walked; zero between walks
  uint32_t* count = nullptr;      // kCellColours: their pixels; zero between walks
};

// A pixel's cell: the four high bits of red, green and blue interleaved,
// highest first (r7 g7 b7 r6 ... b4), so the cells of any larger box (32 levels
// a channel, 64, ...) follow each other. Its colour within the cell: bits 11 to
// 9 the fifth bit of red, green and blue (which 5-bit cell), then the low three
// bits of red, of green, of blue. partitionPixels makes both at once.

// A cell's levels at 4 bits a channel.
inline void cellLevels(uint32_t cell, uint32_t* level) {
  level[0] = level[1] = level[2] = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t triple = cell >> (9 - 3 * i);
    level[0] = level[0] << 1 | ((triple >> 2) & 1);
    level[1] = level[1] << 1 | ((triple >> 1) & 1);
    level[2] = level[2] << 1 | (triple & 1);
  }
}

// The colour inCell of the cell of these levels (cellLevels): for loops over one
// cell's items, which take the levels once.
inline void colourAt(const uint32_t* level, uint32_t inCell, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(level[0] << 4 | ((inCell >> 11) & 1) << 3 | ((inCell >> 6) & 7));
  rgb[1] = static_cast<uint8_t>(level[1] << 4 | ((inCell >> 10) & 1) << 3 | ((inCell >> 3) & 7));
  rgb[2] = static_cast<uint8_t>(level[2] << 4 | ((inCell >> 9) & 1) << 3 | (inCell & 7));
}

inline void colourOf(uint32_t cell, uint32_t inCell, uint8_t* rgb) {
  uint32_t level[3];
  cellLevels(cell, level);
  colourAt(level, inCell, rgb);
}

// Sorts pixelCount pixels of 4 bytes (the fourth ignored; at most
// kMaxColourSetPixels) into set.items by cell, and clears the walks' tables.
void partitionPixels(const ColourSet& set, const uint8_t* rgba, uint32_t pixelCount);

// The distinct colours of one cell, counted from the bits the items set (the
// bits cleared again); and which of its eight 5-bit cells hold any.
inline uint32_t countCellColours(const ColourSet& set, uint32_t cell, uint32_t* halves) {
  constexpr uint32_t kMask = kCellColours - 1;
  // Items in turn set bits in two tables, two items a step: a run of one
  // colour then makes two chains of updates of one word, each half as long,
  // not one. The cell's bounds are read once: the stores into the tables could
  // be stores into the starts, as far as the compiler knows.
  uint32_t* const first = set.seen;
  uint32_t* const second = set.seen + kCellWords;
  uint32_t present = 0;
  const uint32_t* item = set.items + set.cellStart[cell];
  const uint32_t* const end = set.items + set.cellStart[cell + 1];
  for (; end - item >= 2; item += 2) {
    const uint32_t c = item[0] & kMask, d = item[1] & kMask;
    first[c >> 5] |= uint32_t{1} << (c & 31);
    second[d >> 5] |= uint32_t{1} << (d & 31);
    present |= (1u << (c >> 9)) | (1u << (d >> 9));
  }
  if (item != end) {
    const uint32_t c = *item & kMask;
    first[c >> 5] |= uint32_t{1} << (c & 31);
    present |= 1u << (c >> 9);
  }
  // Only the words of the 5-bit cells in use can hold a bit (sixteen words
  // each), and a word without one needs no count: a sparse cell, as in a small
  // picture, then costs its few words rather than all 128. The count is the
  // sum of bit pairs, nibbles and bytes, in line: no popcount instruction may
  // be assumed, and the runtime's is a call.
  static_assert(kCellWords == 8 * 16, "sixteen words to a 5-bit cell");
  uint32_t distinct = 0;
  for (uint32_t half = 0; half < 8; ++half) {
    if (!((present >> half) & 1)) continue;
    for (uint32_t w = half * 16; w < half * 16 + 16; ++w) {
      uint32_t bits = first[w] | second[w];
      if (!bits) continue;
      first[w] = second[w] = 0;
      bits -= (bits >> 1) & 0x55555555u;
      bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
      bits = (bits + (bits >> 4)) & 0x0f0f0f0fu;
      distinct += (bits * 0x01010101u) >> 24;
    }
  }
  *halves = present;
  return distinct;
}

// Calls visit(context, rgb, pixels) for every distinct colour of a partitioned
// set, in the set's order. One walk for every caller: a call per distinct
// colour costs less than a copy of the walk for each.
using ColourVisit = void (*)(void* context, const uint8_t* rgb, uint32_t pixels);
void visitColours(const ColourSet& set, ColourVisit visit, void* context);

// The same with visit(rgb, pixels).
template <typename Visit>
void forEachColour(const ColourSet& set, Visit&& visit) {
  using Function = typename std::remove_reference<Visit>::type;
  visitColours(
      set, [](void* context, const uint8_t* rgb, uint32_t pixels) { (*static_cast<Function*>(context))(rgb, pixels); },
      &visit);
}

// Over a partitioned set: the number of distinct colours.
uint32_t countColours(const ColourSet& set);

// Each distinct colour with its pixel count, in the set's order, into colours
// (as many as countColours gives).
void listColours(const ColourSet& set, ColourMoments* colours);

// The 5-bit cells in use, each with the exact sums of its pixels and its levels
// (red5 << 16 | green5 << 8 | blue5) as its key, in the set's order, into cells
// (at most min(pixels, 32768) of them); returns how many.
uint32_t listCells(const ColourSet& set, ColourMoments* cells);

// Whether some pixel is white.
bool holdsWhite(const ColourSet& set);

}  // namespace vuzazo
