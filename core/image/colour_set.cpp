#include "core/image/colour_set.h"

#include <cstring>

namespace vuzazo {

void partitionPixels(const ColourSet& set, const uint8_t* rgba, uint32_t pixelCount) {
  uint32_t* start = set.cellStart;
  std::memset(start, 0, 2 * (kColourCells + 1) * sizeof(uint32_t));
  std::memset(set.seen, 0, 2 * kCellWords * sizeof(uint64_t));
  std::memset(set.count, 0, kCellColours * sizeof(uint32_t));
  if (pixelCount == 0) return;
  // Pixels in turn count in two tables: a run of one cell (a flat area) then
  // makes two chains of increments of one word, each half as long, not one.
  uint32_t* counts[2] = {start, start + kColourCells + 1};
  for (uint32_t i = 0; i < pixelCount; ++i) ++counts[i & 1][cellOf(rgba + size_t{i} * kRgbaSize) + 1];
  for (uint32_t c = 1; c <= kColourCells; ++c) start[c] += counts[1][c] + start[c - 1];
  // Placing moves each cell's start to its end; the starts are the ends of the
  // cells before, so they are put back from those.
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint8_t* p = rgba + size_t{i} * kRgbaSize;
    set.items[start[cellOf(p)]++] = i << kCellColourBits | colourInCell(p);
  }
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
  // A run of one colour (a flat area) is counted in a register.
  uint32_t last = *item & kMask, run = 0;
  for (const uint32_t* p = item; p != end; ++p) {
    const uint32_t c = *p & kMask;
    if (c == last) {
      ++run;
      continue;
    }
    set.seen[last >> 6] |= uint64_t{1} << (last & 63);
    set.count[last] += run;
    last = c;
    run = 1;
  }
  set.seen[last >> 6] |= uint64_t{1} << (last & 63);
  set.count[last] += run;
  uint32_t level[3];
  cellLevels(cell, level);
  for (uint32_t w = 0; w < kCellWords; ++w) {
    for (uint64_t bits = set.seen[w]; bits; bits &= bits - 1) {
      const uint32_t c = w << 6 | static_cast<uint32_t>(__builtin_ctzll(bits));
      uint8_t rgb[3];
      colourAt(level, c, rgb);
      visit(context, rgb, set.count[c]);
      set.count[c] = 0;
    }
    set.seen[w] = 0;
  }
}

inline bool cellInUse(const ColourSet& set, uint32_t cell) { return set.cellStart[cell] < set.cellStart[cell + 1]; }

// The levels of the 5-bit cell half (bits: red, green, blue) of a 4-bit cell.
inline uint32_t halfKey(const uint32_t* level, uint32_t half) {
  return (level[0] << 1 | half >> 2) << 16 | (level[1] << 1 | ((half >> 1) & 1)) << 8 | (level[2] << 1 | (half & 1));
}

// The sums of one 4-bit cell's eight 5-bit cells, added up pixel by pixel.
void sumHalves(const ColourSet& set, uint32_t cell, const uint32_t* level, ColourMoments* sums) {
  for (uint32_t at = set.cellStart[cell]; at < set.cellStart[cell + 1]; ++at) {
    uint8_t rgb[3];
    colourAt(level, set.items[at] & (kCellColours - 1), rgb);
    sums[(set.items[at] >> 9) & 7].addPixel(rgb);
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
  uint32_t listed = 0;
  for (uint32_t cell = 0; cell < kColourCells; ++cell) {
    if (!cellInUse(set, cell)) continue;
    uint32_t level[3];
    cellLevels(cell, level);
    ColourMoments sums[8] = {};
    sumHalves(set, cell, level, sums);
    for (uint32_t half = 0; half < 8; ++half) {
      if (sums[half].count == 0) continue;
      cells[listed] = sums[half];
      cells[listed++].key = halfKey(level, half);
    }
  }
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
