#include "core/image/colour_mapping.h"

#include <cstddef>
#include <cstring>

namespace vuzazo {
namespace {

static_assert(kFewTableSlots <= kCellColours, "the table fits the colour set's count table");

// Up to this many pixels the mapping sweeps the entries in red order for each
// pixel (a run of one colour measured once) rather than sorting the pixels
// into cells and making each cell's lists: a small picture's colours are spread
// too thin for the lists to pay.
constexpr uint32_t kSweepPixels = 64 * 64;

// A 5-bit cell of this many pixels or fewer measures its 4-bit cell's longer
// list rather than pay for a list of its own.
constexpr uint32_t kFewPixelsForList = 4;

// The nearest entry of a colour, the lowest of several, measured against all:
// for a few colours cheaper than making candidate lists.
uint8_t nearestOfAll(const NearestSearch& search, uint32_t key) {
  const int32_t r = static_cast<int32_t>(key >> 16), g = static_cast<int32_t>((key >> 8) & 255),
                b = static_cast<int32_t>(key & 255);
  uint32_t best = 0xffffffff;
  for (uint32_t e = 0; e < search.size; ++e) {
    const uint32_t k = colourDistance(r, g, b, search.rgb[0][e], search.rgb[1][e], search.rgb[2][e]) << 8 | e;
    best = k < best ? k : best;
  }
  return static_cast<uint8_t>(best & 0xff);
}

void mapBySweep(const uint8_t* rgba, uint32_t pixelCount, const NearestSearch& search, uint8_t* indices) {
  RedOrder byRed;
  prepareRedOrder(search, &byRed);
  uint32_t lastKey = 0xffffffff;
  uint8_t lastIndex = 0;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint8_t* p = rgba + size_t{i} * kRgbaSize;
    const uint32_t key = packRgb(p);
    if (key != lastKey) {
      lastKey = key;
      lastIndex = static_cast<uint8_t>(nearestByRed(byRed, p[0], p[1], p[2]) & 0xff);
    }
    indices[i] = lastIndex;
  }
}

// The candidate lists of one 4-bit cell's 5-bit cells that hold pixels.
void listCandidates(const ColourSet& set, uint32_t cell, const uint32_t* level, NearestSearch* search,
                    uint8_t (*lists)[kMaxNearestEntries], uint32_t* listed) {
  uint32_t pixels[8] = {};
  for (uint32_t at = set.cellStart[cell]; at < set.cellStart[cell + 1]; ++at) ++pixels[(set.items[at] >> 9) & 7];
  for (uint32_t half = 0; half < 8; ++half) {
    if (pixels[half] == 0) continue;
    const uint8_t* list = pixels[half] <= kFewPixelsForList
                              ? coarseCandidates(search, level[0], level[1], level[2], &listed[half])
                              : nearestCandidates(search, level[0] << 1 | half >> 2, level[1] << 1 | ((half >> 1) & 1),
                                                  level[2] << 1 | (half & 1), &listed[half]);
    std::memcpy(lists[half], list, listed[half]);
  }
}

// The nearest of the listed entries to rgb, the lowest of equals.
inline uint32_t nearestOfList(const NearestSearch& search, const uint8_t* list, uint32_t listed, const uint8_t* rgb) {
  // Distance and index in one key: the least is the lowest of the nearest.
  uint32_t best = 0xffffffff;
  for (uint32_t k = 0; k < listed; ++k) {
    const uint32_t e = list[k];
    const uint32_t key =
        colourDistance(rgb[0], rgb[1], rgb[2], search.rgb[0][e], search.rgb[1][e], search.rgb[2][e]) << 8 | e;
    best = key < best ? key : best;
  }
  return best & 0xff;
}

// Each pixel of a partitioned set to its nearest entry, 4-bit cell by 4-bit
// cell; each distinct colour measures its 5-bit cell's few candidates once (a
// cell of one candidate takes it unmeasured): a drawn picture's colours each
// cover many pixels, and a cell's items come in pixel order, not colour order,
// so a run would not catch them. The set's count table (zero between walks,
// one word for each colour of a cell) remembers a colour's entry beside the
// cell it was found for, (cell + 1) << 8 | entry: a word left by an earlier
// cell, or zero, reads as not yet found, so nothing is cleared between cells,
// and the table only once at the end. A pixel then costs the read of its word.
void mapByCells(const ColourSet& set, NearestSearch* search, uint8_t* indices) {
  constexpr uint32_t kMask = kCellColours - 1;
  static_assert(kColourCells <= (uint32_t{1} << 24), "a cell's tag fits above the entry");
  uint8_t lists[8][kMaxNearestEntries];
  uint32_t listed[8] = {};
  uint32_t* known = set.count;
  for (uint32_t cell = 0; cell < kColourCells; ++cell) {
    const uint32_t begin = set.cellStart[cell], end = set.cellStart[cell + 1];
    if (begin == end) continue;
    uint32_t level[3];
    cellLevels(cell, level);
    listCandidates(set, cell, level, search, lists, listed);
    const uint32_t tag = (cell + 1) << 8;
    for (uint32_t at = begin; at < end; ++at) {
      const uint32_t item = set.items[at], c = item & kMask;
      uint32_t word = known[c];
      if ((word ^ tag) > 0xff) {
        const uint32_t half = c >> 9;
        uint32_t entry = lists[half][0];
        if (listed[half] > 1) {
          uint8_t rgb[3];
          colourAt(level, c, rgb);
          entry = nearestOfList(*search, lists[half], listed[half], rgb);
        }
        word = tag | entry;
        known[c] = word;
      }
      indices[item >> kCellColourBits] = static_cast<uint8_t>(word);
    }
  }
  std::memset(known, 0, kCellColours * sizeof(uint32_t));
}

}  // namespace

bool findFewColours(const uint8_t* rgba, uint32_t pixelCount, FewColours* few) {
  uint32_t* table = few->table;
  for (uint32_t i = 0; i < kFewTableSlots; ++i) table[i] = kNoColour;
  uint32_t count = 0, lastKey = kNoColour;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t key = packRgb(rgba + size_t{i} * kRgbaSize);
    if (key == lastKey) continue;
    lastKey = key;
    const uint32_t slot = fewSlot(table, key);
    if (table[slot] != kNoColour) continue;
    if (count == kReducedPaletteSize) return false;
    table[slot] = key;
    few->colour[count++] = key;
  }
  few->count = count;
  return true;
}

void indexFewColours(const uint8_t* rgba, uint32_t pixelCount, const FewColours& few, uint8_t* indices) {
  uint32_t lastKey = kNoColour;
  uint8_t lastIndex = 0;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t key = packRgb(rgba + size_t{i} * kRgbaSize);
    if (key != lastKey) {
      lastIndex = few.entry[fewSlot(few.table, key)];
      lastKey = key;
    }
    indices[i] = lastIndex;
  }
}

bool mapFewColours(const uint8_t* rgba, uint32_t pixelCount, FewColours* few, const NearestSearch& search,
                   uint8_t* indices) {
  if (!findFewColours(rgba, pixelCount, few)) return false;
  for (uint32_t i = 0; i < few->count; ++i) setFewEntry(few, i, nearestOfAll(search, few->colour[i]));
  indexFewColours(rgba, pixelCount, *few, indices);
  return true;
}

void mapNearest(const uint8_t* rgba, uint32_t pixelCount, const ColourSet& set, bool setReady, NearestSearch* search,
                uint8_t* indices) {
  if (pixelCount <= kSweepPixels) {
    mapBySweep(rgba, pixelCount, *search, indices);
    return;
  }
  if (!setReady) partitionPixels(set, rgba, pixelCount);
  mapByCells(set, search, indices);
}

}  // namespace vuzazo
