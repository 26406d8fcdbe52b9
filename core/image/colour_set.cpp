#include "core/image/colour_set.h"

#include <cstring>

namespace vuzazo {

namespace {

// A pixel's cell and its colour within the cell (colour_set.h) in one word,
// cell << 12 | colour, the sum of one word for each channel's byte: the channels'
// bits never meet. The three tables are made for each partition in the first
// 768 words of the set's count table, which is zero between walks and free
// while the set is made, so they cost no memory and no constant bytes, and a
// pixel costs a read a channel and none of the shifts of its bits.
constexpr uint32_t kChannelKeyWords = 3 * 256;
static_assert(kChannelKeyWords <= kCellColours, "the keys fit the colour set's count table");

void makeChannelKeys(uint32_t* keys) {
  for (uint32_t v = 0; v < 256; ++v) {
    const uint32_t spread = ((v >> 7) & 1) << 9 | ((v >> 6) & 1) << 6 | ((v >> 5) & 1) << 3 | ((v >> 4) & 1);
    const uint32_t fifth = (v >> 3) & 1, low = v & 7;
    keys[v] = (spread << 2) << kCellColourBits | fifth << 11 | low << 6;
    keys[256 + v] = (spread << 1) << kCellColourBits | fifth << 10 | low << 3;
    keys[512 + v] = spread << kCellColourBits | fifth << 9 | low;
  }
}

inline uint32_t keyOf(const uint32_t* keys, const uint8_t* rgb) {
  return keys[rgb[0]] | keys[256 + rgb[1]] | keys[512 + rgb[2]];
}

}  // namespace

void partitionPixels(const ColourSet& set, const uint8_t* rgba, uint32_t pixelCount) {
  uint32_t* start = set.cellStart;
  std::memset(start, 0, 2 * (kColourCells + 1) * sizeof(uint32_t));
  std::memset(set.seen, 0, 2 * kCellWords * sizeof(uint32_t));
  std::memset(set.count, 0, kCellColours * sizeof(uint32_t));
  if (pixelCount == 0) return;
  uint32_t* keys = set.count;
  makeChannelKeys(keys);
  // Pixels in turn count in two tables: a run of one cell (a flat area) then
  // makes two chains of increments of one word, each half as long, not one.
  // Two pixels a step, one for each table.
  uint32_t* even = start + 1;
  uint32_t* odd = start + kColourCells + 2;
  const uint8_t* p = rgba;
  for (uint32_t pairs = pixelCount / 2; pairs > 0; --pairs, p += 2 * kRgbaSize) {
    ++even[keyOf(keys, p) >> kCellColourBits];
    ++odd[keyOf(keys, p + kRgbaSize) >> kCellColourBits];
  }
  if (pixelCount & 1) ++even[keyOf(keys, p) >> kCellColourBits];
  for (uint32_t c = 1; c <= kColourCells; ++c) start[c] += odd[c - 1] + start[c - 1];
  // The second count table is done with: the keys move in beside the starts,
  // so that one register reaches both in the placing loop, which is short of
  // them. Placing moves each cell's start to its end; the starts are the ends
  // of the cells before, so they are put back from those.
  std::memcpy(odd, keys, kChannelKeyWords * sizeof(uint32_t));
  std::memset(keys, 0, kChannelKeyWords * sizeof(uint32_t));
  constexpr uint32_t kInCell = kCellColours - 1;
  uint32_t* items = set.items;
  uint32_t tagged = 0;
  // A run of one cell (a flat area) places from a register, not through its
  // start in memory, which each pixel would otherwise read back from its own
  // store before the next could go.
  const uint32_t* placeKeys = start + kColourCells + 2;
  uint32_t cell = keyOf(placeKeys, rgba) >> kCellColourBits, at = start[cell];
  for (const uint8_t* end = rgba + size_t{pixelCount} * kRgbaSize; rgba != end; rgba += kRgbaSize) {
    const uint32_t key = keyOf(placeKeys, rgba), next = key >> kCellColourBits;
    if (next != cell) {
      start[cell] = at;
      cell = next;
      at = start[cell];
    }
    items[at++] = tagged | (key & kInCell);
    tagged += uint32_t{1} << kCellColourBits;
  }
  start[cell] = at;
  for (uint32_t c = kColourCells; c > 0; --c) start[c] = start[c - 1];
  start[0] = 0;
}

namespace {

// The distinct colours of one cell, told apart in the set's tables (cleared
// again after).
void visitCellColours(const ColourSet& set, uint32_t cell, ColourVisit visit, void* context) {
  const uint32_t* item = set.items + set.cellStart[cell];
  const uint32_t* end = set.items + set.cellStart[cell + 1];
  if (item == end) return;
  constexpr uint32_t kMask = kCellColours - 1;
  // A run of one colour (a flat area) is counted in a register. The tables'
  // addresses are held apart from the set, whose fields the compiler would
  // otherwise read again after every store.
  uint32_t* const seen = set.seen;
  uint32_t* const count = set.count;
  uint32_t last = *item & kMask, run = 0;
  for (const uint32_t* p = item; p != end; ++p) {
    const uint32_t c = *p & kMask;
    if (c != last) {
      seen[last >> 5] |= uint32_t{1} << (last & 31);
      count[last] += run;
      last = c;
      run = 0;
    }
    ++run;
  }
  seen[last >> 5] |= uint32_t{1} << (last & 31);
  count[last] += run;
  uint32_t level[3];
  cellLevels(cell, level);
  for (uint32_t w = 0; w < kCellWords; ++w) {
    for (uint32_t bits = seen[w]; bits; bits &= bits - 1) {
      const uint32_t c = w << 5 | static_cast<uint32_t>(__builtin_ctz(bits));
      uint8_t rgb[3];
      colourAt(level, c, rgb);
      visit(context, rgb, count[c]);
      count[c] = 0;
    }
    seen[w] = 0;
  }
}

inline bool cellInUse(const ColourSet& set, uint32_t cell) { return set.cellStart[cell] < set.cellStart[cell + 1]; }

// The levels of the 5-bit cell half (bits: red, green, blue) of a 4-bit cell.
inline uint32_t halfKey(const uint32_t* level, uint32_t half) {
  return (level[0] << 1 | half >> 2) << 16 | (level[1] << 1 | ((half >> 1) & 1)) << 8 | (level[2] << 1 | (half & 1));
}

// The sums of one 4-bit cell's eight 5-bit cells. Within a 5-bit cell a
// channel is base + low, base its levels (the cell's and the fifth bit) and low
// the item's three bits, so its sums follow exactly from the sums of the lows
// and of their squares, sum (base + low)^2 = n base^2 + 2 base sum low + sum
// low^2. A pixel adds its three lows at once, as blue | green << 10 | red << 20
// (spread, by the item's low nine bits), into a word that is taken apart every
// kSpreadRun items, before a channel's ten bits could fill (7 x 146 < 1024).
constexpr uint32_t kSpreadRun = 146;
constexpr uint32_t kLowPatterns = 512;

void sumHalves(const ColourSet& set, uint32_t cell, const uint32_t* level, const uint32_t* spread,
               const uint32_t* squares, ColourMoments* sums) {
  struct LowSums {
    uint32_t count, red, green, blue, squares;
  } low[8] = {};
  const uint32_t* items = set.items;
  for (uint32_t at = set.cellStart[cell], end = set.cellStart[cell + 1]; at < end;) {
    const uint32_t stop = end - at > kSpreadRun ? at + kSpreadRun : end;
    uint32_t packed[8] = {};
    for (; at < stop; ++at) {
      const uint32_t item = items[at], pattern = item & (kLowPatterns - 1), half = (item >> 9) & 7;
      packed[half] += spread[pattern];
      low[half].squares += squares[pattern];
      ++low[half].count;
    }
    for (uint32_t half = 0; half < 8; ++half) {
      low[half].blue += packed[half] & 1023;
      low[half].green += (packed[half] >> 10) & 1023;
      low[half].red += packed[half] >> 20;
    }
  }
  for (uint32_t half = 0; half < 8; ++half) {
    const LowSums& l = low[half];
    if (l.count == 0) continue;
    const uint32_t base[3] = {level[0] << 4 | (half >> 2) << 3, level[1] << 4 | ((half >> 1) & 1) << 3,
                              level[2] << 4 | (half & 1) << 3};
    const uint32_t lows[3] = {l.red, l.green, l.blue};
    ColourMoments& m = sums[half];
    m.count = l.count;
    m.red = l.count * base[0] + l.red;
    m.green = l.count * base[1] + l.green;
    m.blue = l.count * base[2] + l.blue;
    int64_t sum = l.squares;
    for (uint32_t c = 0; c < 3; ++c) sum += int64_t{base[c]} * (int64_t{l.count} * base[c] + 2 * int64_t{lows[c]});
    m.squares = sum;
  }
}

}  // namespace

void visitColours(const ColourSet& set, ColourVisit visit, void* context) {
  for (uint32_t cell = 0; cell < kColourCells; ++cell) visitCellColours(set, cell, visit, context);
}

uint32_t countColours(const ColourSet& set) {
  uint32_t distinct = 0;
  for (uint32_t cell = 0; cell < kColourCells; ++cell) {
    uint32_t halves = 0;
    if (cellInUse(set, cell)) distinct += countCellColours(set, cell, &halves);
  }
  return distinct;
}

void listColours(const ColourSet& set, ColourMoments* colours) {
  uint32_t rank = 0;
  forEachColour(set, [&](const uint8_t* rgb, uint32_t pixels) { colours[rank++] = momentsOfColour(rgb, pixels); });
}

uint32_t listCells(const ColourSet& set, ColourMoments* cells) {
  // The tables of the lows' spread and squares, made in the count table, which
  // is zero between walks and cleared again after.
  static_assert(2 * kLowPatterns <= kCellColours, "the tables fit the colour set's count table");
  uint32_t* spread = set.count;
  uint32_t* squares = set.count + kLowPatterns;
  for (uint32_t v = 0; v < kLowPatterns; ++v) {
    const uint32_t r = v >> 6, g = (v >> 3) & 7, b = v & 7;
    spread[v] = b | g << 10 | r << 20;
    squares[v] = r * r + g * g + b * b;
  }
  uint32_t listed = 0;
  for (uint32_t cell = 0; cell < kColourCells; ++cell) {
    if (!cellInUse(set, cell)) continue;
    uint32_t level[3];
    cellLevels(cell, level);
    ColourMoments sums[8] = {};
    sumHalves(set, cell, level, spread, squares, sums);
    for (uint32_t half = 0; half < 8; ++half) {
      if (sums[half].count == 0) continue;
      cells[listed] = sums[half];
      cells[listed++].key = halfKey(level, half);
    }
  }
  std::memset(set.count, 0, 2 * kLowPatterns * sizeof(uint32_t));
  return listed;
}

bool holdsWhite(const ColourSet& set) {
  // White is the last colour of the last cell.
  bool white = false;
  for (uint32_t at = set.cellStart[kColourCells - 1]; at < set.cellStart[kColourCells]; ++at)
    white |= (set.items[at] & (kCellColours - 1)) == kCellColours - 1;
  return white;
}

}  // namespace vuzazo
