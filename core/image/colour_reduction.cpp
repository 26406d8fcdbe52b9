// Reduction in three steps. Up to 256 distinct colours the palette is those
// colours, in ascending order, found in a small hash table without sorting the
// pixels. Beyond, the pixels are sorted by 4-bit cell (the colour set), and a
// variance-minimising box split
// gives a first palette: over the exact colours when there are a few thousand
// (flat areas and antialiased edges, where one 5-bit cell may hold colours worth
// entries of their own), over 5-bit cells with exact moments when there are more,
// topped up with the costliest colours when the cells run out. Lloyd passes then
// move every entry to the mean of what is nearest it: the exact distinct colours,
// each weighted by its pixel count, when there are a few thousand; the 5-bit
// cells, each as the exact mean and count of its colours, when there are more
// (a tenth of the work for tens of thousands of colours, and what a cell holds is
// close together). Finally every pixel takes its exact nearest entry, found among
// the few candidates of its 5-bit cell, or, in a small picture, by a sweep of
// the entries in red order.
// Everything is integer arithmetic and depends only on the set of colours and
// their counts, so every build, and every order of the same pixels, gives the
// same palette.
#include "core/image/colour_reduction.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/common/checked.h"
#include "core/image/box_split.h"
#include "core/image/colour_set.h"
#include "core/image/nearest_colour.h"

namespace vuzazo {
namespace {

// Lloyd passes before the final matching; they stop early once no entry moves.
// Over the exact colours the first does most of the good (on the quality set,
// +0.1 dB; three passes +0.2 dB). Over cells one pass gains less (+0.02 dB on
// the mean, +0.1 dB on the photographic pictures) for a sixth of the time of a
// 256 x 256 picture of 64000 colours; more gain nothing.
constexpr uint32_t kExactRefinePasses = 1;
constexpr uint32_t kCellRefinePasses = 1;
constexpr uint32_t kWorkAlignment = 8;
// Up to this many distinct colours the first palette is cut from the exact
// colours, beyond from 5-bit cells.
constexpr uint32_t kExactSplitColours = 4096;
static_assert(kMaxSplitItems >= kExactSplitColours, "the exact colours fit the split");
static_assert(kMaxReductionPixels <= kMaxColourSetPixels, "a pixel's index fits beside its colour");

constexpr uint32_t kFewTableSlots = 2 * kReducedPaletteSize;
constexpr uint32_t kNoColour = 0xffffffff;
static_assert(kFewTableSlots <= kCellColours, "the table fits the colour set's count table");

struct WorkLayout {
  uint32_t items, cellStart, seen, count, ranks, search, order, colours, cells, total;
};

bool roundUp(uint32_t value, uint32_t* out) {
  uint32_t sum = 0;
  if (!checkedAdd(value, kWorkAlignment - 1, &sum)) return false;
  *out = sum & ~(kWorkAlignment - 1);
  return true;
}

// The colour set's items (4 bytes a pixel), its cell starts and its tables for
// one cell; the ranks of the few-colour table; the nearest search; the split's
// order; the first few thousand distinct colours; the 5-bit cells in use. Plus
// room to align the start.
bool layoutFor(uint32_t pixelCount, WorkLayout* out) {
  if (pixelCount > kMaxReductionPixels) return false;
  uint32_t itemBytes = 0, at = 0;
  if (!checkedMul(pixelCount, sizeof(uint32_t), &itemBytes) || !roundUp(itemBytes, &itemBytes)) return false;
  // Neither the distinct colours nor the cells they fill outnumber the pixels.
  const uint32_t cells = pixelCount < kMaxSplitItems ? pixelCount : kMaxSplitItems;
  const uint32_t exact = pixelCount < kExactSplitColours ? pixelCount : kExactSplitColours;
  out->items = 0;
  out->cellStart = itemBytes;
  const uint32_t sizes[] = {2 * (kColourCells + 1) * sizeof(uint32_t),
                            2 * kCellWords * sizeof(uint64_t),
                            kCellColours * sizeof(uint32_t),
                            kFewTableSlots,
                            sizeof(NearestSearch),
                            splitWorkBytes(cells),
                            static_cast<uint32_t>(exact * sizeof(ColourMoments)),
                            static_cast<uint32_t>(cells * sizeof(ColourMoments))};
  uint32_t* starts[] = {&out->seen,  &out->count,   &out->ranks, &out->search,
                        &out->order, &out->colours, &out->cells, &out->total};
  at = out->cellStart;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t bytes = 0;
    if (!roundUp(sizes[i], &bytes) || !checkedAdd(at, bytes, &at)) return false;
    *starts[i] = at;
  }
  return checkedAdd(out->total, kWorkAlignment, &out->total);
}

inline bool isWhite(const uint8_t* rgb) { return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255; }

inline uint32_t packRgb(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

inline void unpackRgb(uint32_t key, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(key >> 16);
  rgb[1] = static_cast<uint8_t>(key >> 8);
  rgb[2] = static_cast<uint8_t>(key);
}

// Weighted sums of what is nearest each centre, and the costliest of it, for
// moving the centres at the end of a Lloyd pass.
struct CentreSums {
  int64_t sums[kReducedPaletteSize][4] = {};
  uint64_t worstCost = 0;
  uint8_t worst[3] = {};

  void add(uint32_t entry, uint64_t weight, uint64_t red, uint64_t green, uint64_t blue) {
    int64_t* s = sums[entry];
    s[0] += static_cast<int64_t>(weight);
    s[1] += static_cast<int64_t>(red);
    s[2] += static_cast<int64_t>(green);
    s[3] += static_cast<int64_t>(blue);
  }
  void offerWorst(uint64_t cost, const uint8_t* rgb) {
    if (cost <= worstCost) return;
    worstCost = cost;
    std::memcpy(worst, rgb, 3);
  }
  // Every centre to the rounded mean of its share; a centre left without any
  // moves to the costliest colour (or cell) of the pass, one a pass. Returns
  // whether any centre moved.
  bool moveCentres(uint8_t (*centre)[3], uint32_t size, uint32_t pinned) {
    bool moved = false;
    for (uint32_t i = 0; i < size; ++i) {
      if (i == pinned) continue;
      const int64_t* s = sums[i];
      if (s[0] == 0) {
        if (worstCost == 0) continue;
        std::memcpy(centre[i], worst, 3);
        worstCost = 0;
        moved = true;
        continue;
      }
      for (uint32_t c = 0; c < 3; ++c) {
        const uint8_t mean = static_cast<uint8_t>((s[c + 1] + s[0] / 2) / s[0]);
        if (mean != centre[i][c]) moved = true;
        centre[i][c] = mean;
      }
    }
    return moved;
  }
};

// One Lloyd pass over items: exact colours, or 5-bit cells. An item goes to
// the entry nearest its pixels' exact mean: the one of least count |e|^2 -
// 2 e . sum, which needs no division; that plus the item's squares is its cost.
// cellOf(item) is the 5-bit cell the item lies in.
template <typename CellOf>
bool refinePass(const ColourMoments* items, uint32_t count, uint8_t (*centre)[3], uint32_t size, uint32_t pinned,
                NearestSearch* search, CellOf cellOf) {
  prepareNearest(centre, size, search);
  CentreSums sums;
  for (uint32_t i = 0; i < count; ++i) {
    const ColourMoments& m = items[i];
    uint32_t cell[3];
    cellOf(m.key, cell);
    uint32_t listed = 0;
    const uint8_t* list = coarseCandidates(search, cell[0] >> 1, cell[1] >> 1, cell[2] >> 1, &listed);
    uint32_t best = list[0];
    int64_t bestScore = INT64_MAX;
    for (uint32_t k = 0; k < listed; ++k) {
      const uint32_t e = list[k];
      const int64_t r = search->rgb[0][e], g = search->rgb[1][e], b = search->rgb[2][e];
      const int64_t score = int64_t{m.count} * (r * r + g * g + b * b) - 2 * (r * m.red + g * m.green + b * m.blue);
      if (score < bestScore) {
        bestScore = score;
        best = e;
      }
    }
    sums.add(best, m.count, m.red, m.green, m.blue);
    const int64_t cost = m.squares + bestScore;
    if (cost > 0 && static_cast<uint64_t>(cost) > sums.worstCost) {
      const uint8_t mean[3] = {static_cast<uint8_t>((m.red + m.count / 2) / m.count),
                               static_cast<uint8_t>((m.green + m.count / 2) / m.count),
                               static_cast<uint8_t>((m.blue + m.count / 2) / m.count)};
      sums.offerWorst(static_cast<uint64_t>(cost), mean);
    }
  }
  return sums.moveCentres(centre, size, pinned);
}

// The same pass over the exact colours, where an item's mean is its colour: the
// entry of least count |e|^2 - 2 e . sum is then the one nearest the colour
// (the first of equals in the ascending list), and the cost count |e - c|^2, so
// 32-bit distances do what 64-bit products do above, with the same result.
// A few thousand colours at most, spread thin over the cells: the entries in
// red order find each one's nearest without lists made cell by cell.
bool refineColoursPass(const ColourMoments* items, uint32_t count, uint8_t (*centre)[3], uint32_t size,
                       uint32_t pinned, NearestSearch* search, RedOrder* byRed) {
  prepareNearest(centre, size, search);
  prepareRedOrder(*search, byRed);
  CentreSums sums;
  for (uint32_t i = 0; i < count; ++i) {
    const ColourMoments& m = items[i];
    const uint8_t rgb[3] = {static_cast<uint8_t>(m.key >> 16), static_cast<uint8_t>(m.key >> 8),
                            static_cast<uint8_t>(m.key)};
    const uint32_t best = nearestByRed(*byRed, rgb[0], rgb[1], rgb[2]);
    sums.add(best & 0xff, m.count, m.red, m.green, m.blue);
    const uint64_t cost = uint64_t{m.count} * (best >> 8);
    if (cost > sums.worstCost) sums.offerWorst(cost, rgb);
  }
  return sums.moveCentres(centre, size, pinned);
}

// Adds centres until there are 256, when the box split ran out of cells to cut
// (few cells, many colours in each). Each round measures every distinct colour
// against the centres and adds, for as many centres as there is room, the
// costliest colour (pixel count times squared distance) of each, costliest
// first: a few rounds rather than one a centre, and the new centres lie in
// different centres' shares.
uint32_t fillCentres(const ColourSet& set, uint8_t (*centre)[3], uint32_t size, NearestSearch* search) {
  while (size < kReducedPaletteSize) {
    prepareNearest(centre, size, search);
    uint64_t worstCost[kReducedPaletteSize] = {};
    uint32_t worst[kReducedPaletteSize] = {};
    forEachColour(set, [&](const uint8_t* rgb, uint32_t pixels) {
      const NearestEntry n = nearestEntry(search, rgb);
      const uint64_t cost = uint64_t{pixels} * n.distance;
      if (cost > worstCost[n.index]) {
        worstCost[n.index] = cost;
        worst[n.index] = packRgb(rgb);
      }
    });
    // The centres with a costly colour, costliest first (ties by index).
    uint32_t order[kReducedPaletteSize];
    uint32_t ranked = 0;
    for (uint32_t i = 0; i < size; ++i) {
      if (worstCost[i] == 0) continue;
      uint32_t k = ranked++;
      for (; k > 0 && worstCost[order[k - 1]] < worstCost[i]; --k) order[k] = order[k - 1];
      order[k] = i;
    }
    if (ranked == 0) break;
    for (uint32_t k = 0; k < ranked && size < kReducedPaletteSize; ++k) unpackRgb(worst[order[k]], centre[size++]);
  }
  return size;
}

// Each pixel to its nearest entry. Per 4-bit cell, the candidate lists of its
// 5-bit cells in use; a pixel whose 5-bit cell has one candidate takes it, and
// only the others measure their few.
constexpr uint32_t kFewPixelsForList = 4;

void mapNearest(const ColourSet& set, NearestSearch* search, uint8_t* indices) {
  constexpr uint32_t kMask = kCellColours - 1;
  uint8_t lists[8][kMaxNearestEntries];
  uint32_t listed[8] = {};
  for (uint32_t cell = 0; cell < kColourCells; ++cell) {
    const uint32_t begin = set.cellStart[cell], end = set.cellStart[cell + 1];
    if (begin == end) continue;
    uint32_t pixels[8] = {};
    for (uint32_t at = begin; at < end; ++at) ++pixels[(set.items[at] >> 9) & 7];
    uint32_t level[3];
    cellLevels(cell, level);
    for (uint32_t half = 0; half < 8; ++half) {
      if (pixels[half] == 0) continue;
      // A 5-bit cell of a few pixels measures the 4-bit cell's longer list
      // rather than pay for a list of its own.
      const uint8_t* list =
          pixels[half] <= kFewPixelsForList
              ? coarseCandidates(search, level[0], level[1], level[2], &listed[half])
              : nearestCandidates(search, level[0] << 1 | half >> 2, level[1] << 1 | ((half >> 1) & 1),
                                  level[2] << 1 | (half & 1), &listed[half]);
      std::memcpy(lists[half], list, listed[half]);
    }
    for (uint32_t at = begin; at < end; ++at) {
      const uint32_t item = set.items[at], half = (item >> 9) & 7;
      const uint8_t* list = lists[half];
      uint32_t entry = list[0];
      if (listed[half] > 1) {
        uint8_t rgb[3];
        colourAt(level, item & kMask, rgb);
        // Distance and index in one key: the least is the lowest of the nearest.
        uint32_t best = 0xffffffff;
        for (uint32_t k = 0; k < listed[half]; ++k) {
          const uint32_t e = list[k];
          const uint32_t key =
              colourDistance(rgb[0], rgb[1], rgb[2], search->rgb[0][e], search->rgb[1][e], search->rgb[2][e]) << 8 | e;
          best = key < best ? key : best;
        }
        entry = best & 0xff;
      }
      indices[item >> kCellColourBits] = static_cast<uint8_t>(entry);
    }
  }
}

// Up to this many pixels the final mapping sweeps the entries in red order for
// each pixel (a run of one colour measured once) rather than sorting the pixels
// into cells and making each cell's lists: a small picture's colours are spread
// too thin for the lists to pay.
constexpr uint32_t kSweepPixels = 64 * 64;

void mapBySweep(const uint8_t* rgba, uint32_t pixelCount, const NearestSearch& search, uint8_t* indices) {
  RedOrder byRed;
  prepareRedOrder(search, &byRed);
  uint32_t lastKey = 0xffffffff;
  uint8_t lastIndex = 0;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint8_t* p = rgba + size_t{i} * kRgbaSize;
    const uint32_t key = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    if (key != lastKey) {
      lastKey = key;
      lastIndex = static_cast<uint8_t>(nearestByRed(byRed, p[0], p[1], p[2]) & 0xff);
    }
    indices[i] = lastIndex;
  }
}

inline uint32_t pixelKey(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

// The slot of key: where it is, or the empty slot it would take. The table is
// never full, so the probe ends.
inline uint32_t fewSlot(const uint32_t* table, uint32_t key) {
  uint32_t slot = (key * 0x9e3779b1u) >> 23;  // 9 bits: kFewTableSlots
  while (table[slot] != kNoColour && table[slot] != key) slot = (slot + 1) & (kFewTableSlots - 1);
  return slot;
}

// Up to 256 distinct colours of the pixels, found in a small hash table from
// which a picture of more colours is soon told: in colours, in the order found.
// False for more than 256. table: kFewTableSlots words of working memory.
bool findFewColours(const uint8_t* rgba, uint32_t pixelCount, uint32_t* table, uint32_t* colours, uint32_t* found) {
  static_assert(kFewTableSlots == 512, "the hash keeps 9 bits");
  for (uint32_t i = 0; i < kFewTableSlots; ++i) table[i] = kNoColour;
  uint32_t count = 0, lastKey = kNoColour;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t key = pixelKey(rgba + size_t{i} * kRgbaSize);
    if (key == lastKey) continue;
    lastKey = key;
    const uint32_t slot = fewSlot(table, key);
    if (table[slot] != kNoColour) continue;
    if (count == kReducedPaletteSize) return false;
    table[slot] = key;
    colours[count++] = key;
  }
  *found = count;
  return true;
}

// Each pixel the entry rank holds beside its colour's slot.
void indexFewColours(const uint8_t* rgba, uint32_t pixelCount, const uint32_t* table, const uint8_t* rank,
                     uint8_t* indices) {
  uint32_t lastKey = kNoColour;
  uint8_t lastIndex = 0;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t key = pixelKey(rgba + size_t{i} * kRgbaSize);
    if (key != lastKey) {
      lastIndex = rank[fewSlot(table, key)];
      lastKey = key;
    }
    indices[i] = lastIndex;
  }
}

// Pictures of 256 colours or fewer (most icons) need no cells. The palette is
// the colours in ascending order of 0xRRGGBB, so it does not depend on the
// pixels' order. False, with nothing written, for more than 256 colours. table:
// kFewTableSlots words of working memory, rank as many bytes.
bool reduceFewColours(const uint8_t* rgba, uint32_t pixelCount, uint32_t* table, uint8_t* rank,
                      ReducedPalette* palette, uint8_t* indices, ReductionResult* result) {
  uint32_t colours[kReducedPaletteSize];
  uint32_t found = 0;
  if (!findFewColours(rgba, pixelCount, table, colours, &found)) return false;
  // Ascending order; each colour's rank beside its slot.
  for (uint32_t i = 1; i < found; ++i) {
    const uint32_t key = colours[i];
    uint32_t j = i;
    for (; j > 0 && colours[j - 1] > key; --j) colours[j] = colours[j - 1];
    colours[j] = key;
  }
  for (uint32_t i = 0; i < found; ++i) {
    rank[fewSlot(table, colours[i])] = static_cast<uint8_t>(i);
    unpackRgb(colours[i], palette->rgb[i]);
  }
  if (indices) indexFewColours(rgba, pixelCount, table, rank, indices);
  palette->size = found;
  result->distinctColours = found;
  result->exact = true;
  result->hasWhite = found > 0 && colours[found - 1] == 0xffffff;
  result->whiteIndex = result->hasWhite ? static_cast<uint8_t>(found - 1) : 0;
  return true;
}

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

uint8_t* alignedBase(uint8_t* work) {
  return work + ((kWorkAlignment - reinterpret_cast<uintptr_t>(work) % kWorkAlignment) % kWorkAlignment);
}

ColourSet colourSetIn(uint8_t* base, const WorkLayout& layout) {
  ColourSet set;
  set.items = reinterpret_cast<uint32_t*>(base + layout.items);
  set.cellStart = reinterpret_cast<uint32_t*>(base + layout.cellStart);
  set.seen = reinterpret_cast<uint64_t*>(base + layout.seen);
  set.count = reinterpret_cast<uint32_t*>(base + layout.count);
  return set;
}

uint32_t nearestToWhite(const uint8_t (*centre)[3], uint32_t size) {
  uint32_t best = 0, bestDistance = 0xffffffff;
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t d = colourDistance(255, 255, 255, centre[i][0], centre[i][1], centre[i][2]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

uint32_t reductionWorkBytes(uint32_t pixelCount) {
  WorkLayout layout;
  return layoutFor(pixelCount, &layout) ? layout.total : 0;
}

bool mapToPalette(const uint8_t* rgba, uint32_t pixelCount, const uint8_t (*rgb)[3], uint32_t size, uint8_t* work,
                  uint32_t workBytes, uint8_t* indices) {
  WorkLayout layout;
  if (!rgb || !work || size == 0 || size > kReducedPaletteSize || !layoutFor(pixelCount, &layout) ||
      workBytes < layout.total)
    return false;
  if (pixelCount == 0) return true;
  uint8_t* base = alignedBase(work);
  const ColourSet set = colourSetIn(base, layout);
  NearestSearch* search = new (base + layout.search) NearestSearch;
  prepareNearest(rgb, size, search);
  uint32_t colours[kReducedPaletteSize];
  uint32_t found = 0;
  if (findFewColours(rgba, pixelCount, set.count, colours, &found)) {
    uint8_t* rank = base + layout.ranks;
    for (uint32_t i = 0; i < found; ++i) rank[fewSlot(set.count, colours[i])] = nearestOfAll(*search, colours[i]);
    indexFewColours(rgba, pixelCount, set.count, rank, indices);
    return true;
  }
  if (pixelCount <= kSweepPixels) {
    mapBySweep(rgba, pixelCount, *search, indices);
    return true;
  }
  partitionPixels(set, rgba, pixelCount);
  mapNearest(set, search, indices);
  return true;
}

bool reduceColours(const uint8_t* rgba, uint32_t pixelCount, uint8_t* work, uint32_t workBytes,
                   ReducedPalette* palette, uint8_t* indices, ReductionResult* result) {
  WorkLayout layout;
  if (!palette || !result || !work || !layoutFor(pixelCount, &layout) || workBytes < layout.total) return false;
  *palette = ReducedPalette{};
  *result = ReductionResult{};
  if (pixelCount == 0) {
    result->exact = true;
    return true;
  }
  uint8_t* base = alignedBase(work);
  const ColourSet set = colourSetIn(base, layout);
  // The count table is free until the set is built.
  if (reduceFewColours(rgba, pixelCount, set.count, base + layout.ranks, palette, indices, result)) return true;
  partitionPixels(set, rgba, pixelCount);
  NearestSearch* search = new (base + layout.search) NearestSearch;

  // The distinct colours, counted cell by cell, and the sums of the 5-bit cells
  // they fill, added up pixel by pixel: in the set's order, a 4-bit cell's eight
  // 5-bit cells in turn. The colours themselves, with their counts, only when
  // there are few enough to cut exactly.
  ColourMoments* colours = reinterpret_cast<ColourMoments*>(base + layout.colours);
  ColourMoments* cells = reinterpret_cast<ColourMoments*>(base + layout.cells);
  uint32_t distinct = 0, cellCount = 0;
  for (uint32_t cell = 0; cell < kColourCells; ++cell) {
    uint32_t halves = 0;
    if (set.cellStart[cell] < set.cellStart[cell + 1]) distinct += countCellColours(set, cell, &halves);
  }
  if (distinct > kExactSplitColours) {
    for (uint32_t cell = 0; cell < kColourCells; ++cell) {
      if (set.cellStart[cell] == set.cellStart[cell + 1]) continue;
      ColourMoments sums[8] = {};
      uint32_t level[3];
      cellLevels(cell, level);
      for (uint32_t at = set.cellStart[cell]; at < set.cellStart[cell + 1]; ++at) {
        uint8_t rgb[3];
        colourAt(level, set.items[at] & (kCellColours - 1), rgb);
        ColourMoments& m = sums[(set.items[at] >> 9) & 7];
        const uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
        ++m.count;
        m.red += r;
        m.green += g;
        m.blue += b;
        m.squares += r * r + g * g + b * b;
      }
      for (uint32_t half = 0; half < 8; ++half) {
        if (sums[half].count == 0) continue;
        cells[cellCount] = sums[half];
        cells[cellCount++].key = (level[0] << 1 | half >> 2) << 16 | (level[1] << 1 | ((half >> 1) & 1)) << 8 |
                                 (level[2] << 1 | (half & 1));
      }
    }
  }
  result->distinctColours = distinct;
  // White is the last colour of the last cell.
  bool white = false;
  for (uint32_t at = set.cellStart[kColourCells - 1]; at < set.cellStart[kColourCells]; ++at)
    white |= (set.items[at] & (kCellColours - 1)) == kCellColours - 1;
  if (distinct <= kExactSplitColours) {
    uint32_t rank = 0;
    forEachColour(set, [&](const uint8_t* rgb, uint32_t pixels) { colours[rank++] = momentsOfColour(rgb, pixels); });
  }

  // The items the split and the passes work on, and a cell's 5-bit cell.
  const bool exactColours = distinct <= kExactSplitColours;
  const ColourMoments* items = exactColours ? colours : cells;
  const uint32_t itemCount = exactColours ? distinct : cellCount;
  auto cellOfCell = [](uint32_t key, uint32_t* cell) {
    cell[0] = key >> 16;
    cell[1] = (key >> 8) & 31;
    cell[2] = key & 31;
  };

  uint8_t(*centre)[3] = palette->rgb;
  uint32_t size = splitColours(items, itemCount, base + layout.order,
                               kReducedPaletteSize, centre);
  uint32_t pinned = kReducedPaletteSize;  // the white entry, kept where it is
  if (white) {
    pinned = nearestToWhite(centre, size);
    centre[pinned][0] = centre[pinned][1] = centre[pinned][2] = 255;
  }
  if (size < kReducedPaletteSize) size = fillCentres(set, centre, size, search);
  if (exactColours) {
    RedOrder byRed;
    for (uint32_t pass = 0; pass < kExactRefinePasses; ++pass)
      if (!refineColoursPass(items, itemCount, centre, size, pinned, search, &byRed)) break;
  } else {
    for (uint32_t pass = 0; pass < kCellRefinePasses; ++pass)
      if (!refinePass(items, itemCount, centre, size, pinned, search, cellOfCell)) break;
  }

  // White stays one entry: any other centre that rounded to it moves off by one.
  for (uint32_t i = 0; i < size; ++i)
    if (i != pinned && isWhite(centre[i])) centre[i][2] = 254;
  if (indices) {
    prepareNearest(centre, size, search);
    if (pixelCount <= kSweepPixels)
      mapBySweep(rgba, pixelCount, *search, indices);
    else
      mapNearest(set, search, indices);
  }
  palette->size = size;
  result->hasWhite = white;
  result->whiteIndex = white ? static_cast<uint8_t>(pinned) : 0;
  return true;
}

}  // namespace vuzazo
