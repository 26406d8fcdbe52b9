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

}  // namespace vuzazo
