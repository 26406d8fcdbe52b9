// Reduction in stages. Up to 256 distinct colours the palette is those colours,
// in ascending order, found in a small hash table without sorting the pixels
// (colour_mapping). Beyond, the pixels are sorted by 4-bit cell and their
// distinct colours counted (colour_set), and a variance-minimising box split
// (box_split) gives a first palette: over the exact colours when there are a few
// thousand (flat areas and antialiased edges, where one 5-bit cell may hold
// colours worth entries of their own), over 5-bit cells with exact moments when
// there are more, topped up with the costliest colours when the cells run out.
// Lloyd passes then move every entry to the mean of what is nearest it
// (colour_refinement): the exact distinct colours, each weighted by its pixel
// count, when there are a few thousand; the 5-bit cells, each as the exact mean
// and count of its colours, when there are more (a tenth of the work for tens
// of thousands of colours, and what a cell holds is close together). Finally
// every pixel takes its exact nearest entry (colour_mapping).
// Everything is integer arithmetic and depends only on the set of colours and
// their counts, so every build, and every order of the same pixels, gives the
// same palette.
#include "core/image/colour_reduction.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/common/checked.h"
#include "core/image/box_split.h"
#include "core/image/colour_mapping.h"
#include "core/image/colour_refinement.h"
#include "core/image/colour_set.h"
#include "core/image/nearest_colour.h"

namespace vuzazo {
namespace {

constexpr uint32_t kWorkAlignment = 8;
// Up to this many distinct colours the first palette is cut from the exact
// colours, beyond from 5-bit cells.
constexpr uint32_t kExactSplitColours = 4096;
static_assert(kMaxSplitItems >= kExactSplitColours, "the exact colours fit the split");
static_assert(kMaxReductionPixels <= kMaxColourSetPixels, "a pixel's index fits beside its colour");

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
// one cell; the entries of the few-colour table; the nearest search; the split's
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
  // The split and the refinement work on the exact colours or on the cells,
  // never both: the two lists share their bytes.
  const uint32_t listed = exact > cells ? exact : cells;
  const uint32_t sizes[] = {2 * (kColourCells + 1) * sizeof(uint32_t),
                            2 * kCellWords * sizeof(uint32_t),
                            kCellColours * sizeof(uint32_t),
                            kFewTableSlots,
                            sizeof(NearestSearch),
                            splitWorkBytes(cells),
                            static_cast<uint32_t>(listed * sizeof(ColourMoments))};
  uint32_t* starts[] = {&out->seen, &out->count, &out->ranks, &out->search, &out->order, &out->colours, &out->total};
  at = out->cellStart;
  for (uint32_t i = 0; i < 7; ++i) {
    uint32_t bytes = 0;
    if (!roundUp(sizes[i], &bytes) || !checkedAdd(at, bytes, &at)) return false;
    *starts[i] = at;
  }
  out->cells = out->colours;
  return checkedAdd(out->total, kWorkAlignment, &out->total);
}

// The working memory's parts, from its first aligned byte.
struct Work {
  ColourSet set;
  FewColours few;  // its table is the set's count table, free until the set is built
  NearestSearch* search;
  uint8_t* order;
  ColourMoments* colours;
  ColourMoments* cells;
};

void workIn(uint8_t* work, const WorkLayout& layout, Work* out) {
  uint8_t* base = work + ((kWorkAlignment - reinterpret_cast<uintptr_t>(work) % kWorkAlignment) % kWorkAlignment);
  out->set.items = reinterpret_cast<uint32_t*>(base + layout.items);
  out->set.cellStart = reinterpret_cast<uint32_t*>(base + layout.cellStart);
  out->set.seen = reinterpret_cast<uint32_t*>(base + layout.seen);
  out->set.count = reinterpret_cast<uint32_t*>(base + layout.count);
  out->few.table = out->set.count;
  out->few.entry = base + layout.ranks;
  out->few.count = 0;
  out->search = new (base + layout.search) NearestSearch;
  out->order = base + layout.order;
  out->colours = reinterpret_cast<ColourMoments*>(base + layout.colours);
  out->cells = reinterpret_cast<ColourMoments*>(base + layout.cells);
}

// The colours in ascending order.
void sortColours(uint32_t* colours, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t key = colours[i];
    uint32_t j = i;
    for (; j > 0 && colours[j - 1] > key; --j) colours[j] = colours[j - 1];
    colours[j] = key;
  }
}

// Pictures of 256 colours or fewer (most icons) need no cells. The palette is
// the colours in ascending order of 0xRRGGBB, so it does not depend on the
// pixels' order. False, with nothing written, for more than 256 colours.
bool reduceFewColours(const uint8_t* rgba, uint32_t pixelCount, FewColours* few, ReducedPalette* palette,
                      uint8_t* indices, ReductionResult* result) {
  if (!findFewColours(rgba, pixelCount, few)) return false;
  const uint32_t found = few->count;
  sortColours(few->colour, found);
  for (uint32_t i = 0; i < found; ++i) {
    setFewEntry(few, i, static_cast<uint8_t>(i));
    unpackRgb(few->colour[i], palette->rgb[i]);
  }
  if (indices) indexFewColours(rgba, pixelCount, *few, indices);
  palette->size = found;
  result->distinctColours = found;
  result->exact = true;
  result->hasWhite = found > 0 && few->colour[found - 1] == 0xffffff;
  result->whiteIndex = result->hasWhite ? static_cast<uint8_t>(found - 1) : 0;
  return true;
}

// What the split and the refinement work on: the distinct colours with their
// counts when there are few enough to cut exactly, the 5-bit cells beyond.
struct Items {
  const ColourMoments* at;
  uint32_t count;
  uint32_t distinct;  // distinct colours of the picture
  bool exact;         // the items are the distinct colours
};

Items itemsOf(const Work& w) {
  const uint32_t distinct = countColours(w.set);
  if (distinct > kExactSplitColours) return {w.cells, listCells(w.set, w.cells), distinct, false};
  listColours(w.set, w.colours);
  return {w.colours, distinct, distinct, true};
}

// The palette of many colours: the split, white pinned, topped up, refined.
// Returns its size; pinned is the white entry, or kNoPinnedEntry.
uint32_t choosePalette(const Work& w, const Items& items, bool white, uint8_t (*centre)[3], uint32_t* pinned) {
  uint32_t size = splitColours(items.at, items.count, w.order, kReducedPaletteSize, centre);
  *pinned = white ? pinWhite(centre, size) : kNoPinnedEntry;
  if (size < kReducedPaletteSize) size = fillCentres(w.set, centre, size, w.search);
  refineCentres(items.at, items.count, items.exact, centre, size, *pinned, w.search);
  keepOneWhite(centre, size, *pinned);
  return size;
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
  Work w;
  workIn(work, layout, &w);
  prepareNearest(rgb, size, w.search);
  if (!mapFewColours(rgba, pixelCount, &w.few, *w.search, indices))
    mapNearest(rgba, pixelCount, w.set, false, w.search, indices);
  return true;
}

bool reduceColours(const uint8_t* rgba, uint32_t pixelCount, uint8_t* work, uint32_t workBytes, ReducedPalette* palette,
                   uint8_t* indices, ReductionResult* result) {
  WorkLayout layout;
  if (!palette || !result || !work || !layoutFor(pixelCount, &layout) || workBytes < layout.total) return false;
  *palette = ReducedPalette{};
  *result = ReductionResult{};
  if (pixelCount == 0) {
    result->exact = true;
    return true;
  }
  Work w;
  workIn(work, layout, &w);
  if (reduceFewColours(rgba, pixelCount, &w.few, palette, indices, result)) return true;
  partitionPixels(w.set, rgba, pixelCount);
  const Items items = itemsOf(w);
  const bool white = holdsWhite(w.set);
  uint32_t pinned = kNoPinnedEntry;
  const uint32_t size = choosePalette(w, items, white, palette->rgb, &pinned);
  if (indices) {
    prepareNearest(palette->rgb, size, w.search);
    mapNearest(rgba, pixelCount, w.set, true, w.search, indices);
  }
  palette->size = size;
  result->distinctColours = items.distinct;
  result->hasWhite = white;
  result->whiteIndex = white ? static_cast<uint8_t>(pinned) : 0;
  return true;
}

}  // namespace vuzazo
