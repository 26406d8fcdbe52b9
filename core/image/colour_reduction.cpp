// Reduction in three steps. Up to 256 distinct colours the palette is those
// colours, in the colour set's order. Beyond, a variance-minimising box split
// gives a first palette: over the exact colours when there are a few thousand
// (flat areas and antialiased edges, where one 5-bit cell may hold colours worth
// entries of their own), over 5-bit cells with exact moments when there are more,
// topped up with the costliest colours when the cells run out. A Lloyd pass over
// the exact distinct colours, each weighted by its pixel count, then moves every
// entry to the mean of the colours nearest it; finally each distinct colour is
// matched to its nearest entry once and the pixels take their colour's entry.
// Everything is integer arithmetic and depends only on the set of colours and
// their counts, so every build, and every order of the same pixels, gives the
// same palette.
#include "core/image/colour_reduction.h"

#include <cstddef>
#include <cstring>

#include "core/common/checked.h"
#include "core/image/box_split.h"
#include "core/image/colour_set.h"
#include "core/image/nearest_colour.h"

namespace vuzazo {
namespace {

// Lloyd passes before the final matching. The first does most of the good (on
// the quality set, +0.1 dB; three passes +0.2 dB) at the cost of one more search
// of every distinct colour; they stop early once no entry moves.
constexpr uint32_t kRefinePasses = 1;
constexpr uint32_t kWorkAlignment = 8;
// Up to this many distinct colours the first palette is cut from the exact
// colours (in the box split's memory), beyond from 5-bit cells.
constexpr uint32_t kExactSplitColours = 4096;
static_assert(kExactSplitColours * sizeof(WeightedColour) <= kBoxSplitWorkBytes, "exact colours fit the cells' room");
constexpr uint16_t kCountLimit = 0xffff;

struct WorkLayout {
  uint32_t bits, blockRanks, liveBlocks, wordRanks, counts, shared, total;
};

bool roundUp(uint32_t value, uint32_t* out) {
  uint32_t sum = 0;
  if (!checkedAdd(value, kWorkAlignment - 1, &sum)) return false;
  *out = sum & ~(kWorkAlignment - 1);
  return true;
}

// The bits and ranks of the colour set; a 16-bit pixel count per distinct colour;
// then one region used first by the box split and then for each distinct
// colour's palette entry. Plus room to align the start.
bool layoutFor(uint32_t pixelCount, WorkLayout* out) {
  if (pixelCount > kMaxReductionPixels) return false;
  uint32_t countBytes = 0, shared = 0, at = 0;
  if (!checkedMul(pixelCount, sizeof(uint16_t), &countBytes) || !roundUp(countBytes, &countBytes)) return false;
  if (!roundUp(pixelCount > kBoxSplitWorkBytes ? pixelCount : kBoxSplitWorkBytes, &shared)) return false;
  out->bits = 0;
  out->blockRanks = kColourSetWords * sizeof(uint64_t);
  out->liveBlocks = out->blockRanks + kColourSetBlocks * sizeof(uint32_t);
  out->wordRanks = out->liveBlocks + kColourSetLiveWords * sizeof(uint64_t);
  out->counts = out->wordRanks + kColourSetWords;
  if (!checkedAdd(out->counts, countBytes, &at)) return false;
  out->shared = at;
  if (!checkedAdd(at, shared, &at) || !checkedAdd(at, kWorkAlignment, &at)) return false;
  out->total = at;
  return true;
}

inline void keyToRgb(uint32_t key, uint8_t* rgb) { colourOfKey(key, rgb); }

inline bool isWhite(const uint8_t* rgb) { return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255; }

// Each pixel's index is entryOf(its colour); neighbours often share a colour.
template <typename EntryOf>
void mapPixels(const uint8_t* rgba, uint32_t pixelCount, uint8_t* indices, EntryOf&& entryOf) {
  uint32_t lastKey = 0xffffffff;
  uint8_t lastEntry = 0;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t key = colourKey(rgba + size_t{i} * kRgbaSize);
    if (key != lastKey) {
      lastEntry = static_cast<uint8_t>(entryOf(key));
      lastKey = key;
    }
    indices[i] = lastEntry;
  }
}

void countPixels(const ColourSet& set, const uint8_t* rgba, uint32_t pixelCount, uint32_t distinct,
                 uint16_t* counts) {
  std::memset(counts, 0, size_t{distinct} * sizeof(uint16_t));
  uint32_t lastKey = 0xffffffff, lastRank = 0;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t key = colourKey(rgba + size_t{i} * kRgbaSize);
    if (key != lastKey) {
      lastRank = colourRank(set, key);
      lastKey = key;
    }
    // A colour covering more pixels than this weighs as if it covered this many:
    // only possible in pictures above 256 x 256, and such a colour keeps its own
    // entry long before the cap matters.
    if (counts[lastRank] != kCountLimit) ++counts[lastRank];
  }
}

struct Refinement {
  const ColourSet* set;
  const uint16_t* counts;
  uint8_t* entryOf;  // per distinct colour
  uint8_t (*centre)[3];
  uint32_t size;
  uint32_t pinned;  // the white entry, kept where it is; size when there is none
  NearestSearch* search;
};

// Adds centres until there are 256: each time the distinct colour that costs
// the most (pixel count times squared distance to its centre) becomes one. Only
// reached when the box split ran out of cells to cut, so with few cells filled.
void fillCentres(Refinement* r) {
  prepareNearest(r->centre, r->size, r->search);
  uint32_t previous = 0;
  forEachColour(*r->set, [&](uint32_t key, uint32_t rank) {
    uint8_t rgb[3];
    keyToRgb(key, rgb);
    previous = nearestEntry(*r->search, rgb, previous).index;
    r->entryOf[rank] = static_cast<uint8_t>(previous);
  });
  uint32_t newest = kReducedPaletteSize;
  while (r->size <= kReducedPaletteSize) {
    uint64_t worstCost = 0;
    uint32_t worstKey = 0;
    forEachColour(*r->set, [&](uint32_t key, uint32_t rank) {
      uint8_t rgb[3];
      keyToRgb(key, rgb);
      const uint8_t* c = r->centre[r->entryOf[rank]];
      uint32_t d = colourDistance(rgb[0], rgb[1], rgb[2], c[0], c[1], c[2]);
      if (newest < r->size) {
        const uint8_t* n = r->centre[newest];
        const uint32_t dn = colourDistance(rgb[0], rgb[1], rgb[2], n[0], n[1], n[2]);
        if (dn < d) {
          d = dn;
          r->entryOf[rank] = static_cast<uint8_t>(newest);
        }
      }
      const uint64_t cost = uint64_t{r->counts[rank]} * d;
      if (cost > worstCost) {
        worstCost = cost;
        worstKey = key;
      }
    });
    if (r->size == kReducedPaletteSize || worstCost == 0) return;
    newest = r->size++;
    keyToRgb(worstKey, r->centre[newest]);
  }
}

// One Lloyd pass: every distinct colour to its nearest centre (its centre from
// the pass before measured first), then every centre to the weighted mean of its
// colours. A centre left without colours moves to the costliest colour of the
// pass, one a pass. Returns whether any centre moved.
bool refinePass(Refinement* r, bool hinted) {
  prepareNearest(r->centre, r->size, r->search);
  uint32_t previous = 0;
  int64_t sums[kReducedPaletteSize][4] = {};
  uint64_t worstCost = 0;
  uint32_t worstKey = 0;
  forEachColour(*r->set, [&](uint32_t key, uint32_t rank) {
    uint8_t rgb[3];
    keyToRgb(key, rgb);
    const NearestEntry n = nearestEntry(*r->search, rgb, hinted ? r->entryOf[rank] : previous);
    previous = n.index;
    r->entryOf[rank] = static_cast<uint8_t>(n.index);
    const uint32_t weight = r->counts[rank];
    int64_t* s = sums[n.index];
    s[0] += weight;
    s[1] += int64_t{weight} * rgb[0];
    s[2] += int64_t{weight} * rgb[1];
    s[3] += int64_t{weight} * rgb[2];
    const uint64_t cost = uint64_t{weight} * n.distance;
    if (cost > worstCost) {
      worstCost = cost;
      worstKey = key;
    }
  });
  bool moved = false;
  for (uint32_t i = 0; i < r->size; ++i) {
    if (i == r->pinned) continue;
    const int64_t* s = sums[i];
    if (s[0] == 0) {
      if (worstCost == 0) continue;
      keyToRgb(worstKey, r->centre[i]);
      worstCost = 0;
      moved = true;
      continue;
    }
    for (uint32_t c = 0; c < 3; ++c) {
      const uint8_t mean = static_cast<uint8_t>((s[c + 1] + s[0] / 2) / s[0]);
      if (mean != r->centre[i][c]) moved = true;
      r->centre[i][c] = mean;
    }
  }
  return moved;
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
  uint8_t* base = work + ((kWorkAlignment - reinterpret_cast<uintptr_t>(work) % kWorkAlignment) % kWorkAlignment);
  ColourSet set;
  set.bits = reinterpret_cast<uint64_t*>(base + layout.bits);
  set.blockRank = reinterpret_cast<uint32_t*>(base + layout.blockRanks);
  set.liveBlocks = reinterpret_cast<uint64_t*>(base + layout.liveBlocks);
  set.wordRank = base + layout.wordRanks;
  const uint32_t distinct = buildColourSet(set, rgba, pixelCount);
  result->distinctColours = distinct;
  const bool white = colourPresent(set, kWhiteKey);

  if (distinct <= kReducedPaletteSize) {
    forEachColour(set, [&](uint32_t key, uint32_t rank) { keyToRgb(key, palette->rgb[rank]); });
    palette->size = distinct;
    mapPixels(rgba, pixelCount, indices, [&](uint32_t key) { return colourRank(set, key); });
    result->exact = true;
    result->hasWhite = white;
    result->whiteIndex = white ? static_cast<uint8_t>(colourRank(set, kWhiteKey)) : 0;
    return true;
  }

  uint16_t* counts = reinterpret_cast<uint16_t*>(base + layout.counts);
  countPixels(set, rgba, pixelCount, distinct, counts);
  uint8_t(*centre)[3] = palette->rgb;
  NearestSearch search;
  Refinement r{&set, counts, base + layout.shared, centre, 0, kReducedPaletteSize, &search};
  if (distinct <= kExactSplitColours) {
    WeightedColour* colours = reinterpret_cast<WeightedColour*>(base + layout.shared);
    forEachColour(set, [&](uint32_t key, uint32_t rank) {
      uint8_t rgb[3];
      keyToRgb(key, rgb);
      colours[rank] = {uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2], counts[rank]};
    });
    r.size = splitExactColours(colours, distinct, kReducedPaletteSize, centre);
  } else {
    r.size = splitColourBoxes(rgba, pixelCount, reinterpret_cast<BoxCell*>(base + layout.shared),
                              kReducedPaletteSize, centre);
  }
  // The box split's cells are done with; the region now holds each colour's entry.
  if (white) {
    r.pinned = nearestToWhite(centre, r.size);
    centre[r.pinned][0] = centre[r.pinned][1] = centre[r.pinned][2] = 255;
  }
  bool hinted = false;
  if (r.size < kReducedPaletteSize) {
    fillCentres(&r);
    hinted = true;
  }
  for (uint32_t pass = 0; pass < kRefinePasses; ++pass, hinted = true)
    if (!refinePass(&r, hinted)) break;

  // White stays one entry: any other centre that rounded to it moves off by one.
  for (uint32_t i = 0; i < r.size; ++i)
    if (i != r.pinned && isWhite(centre[i])) centre[i][2] = 254;
  prepareNearest(centre, r.size, &search);
  forEachColour(set, [&](uint32_t key, uint32_t rank) {
    uint8_t rgb[3];
    keyToRgb(key, rgb);
    r.entryOf[rank] = static_cast<uint8_t>(nearestEntry(search, rgb, r.entryOf[rank]).index);
  });
  mapPixels(rgba, pixelCount, indices, [&](uint32_t key) { return r.entryOf[colourRank(set, key)]; });
  palette->size = r.size;
  result->hasWhite = white;
  result->whiteIndex = white ? static_cast<uint8_t>(r.pinned) : 0;
  return true;
}

}  // namespace vuzazo
