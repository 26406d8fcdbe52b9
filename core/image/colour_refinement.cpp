#include "core/image/colour_refinement.h"

#include <cstring>

#include "core/image/colour_reduction.h"

namespace vuzazo {
namespace {

// Lloyd passes before the final matching; they stop early once no entry moves.
// Over the exact colours the first does most of the good (on the quality set,
// +0.1 dB; three passes +0.2 dB). Over cells one pass gains less (+0.02 dB on
// the mean, +0.1 dB on the photographic pictures) for a sixth of the time of a
// 256 x 256 picture of 64000 colours; more gain nothing.
constexpr uint32_t kExactRefinePasses = 1;
constexpr uint32_t kCellRefinePasses = 1;

// The sums of what is nearest each centre, and the costliest of it, for moving
// the centres at the end of a Lloyd pass.
struct CentreSums {
  MomentSums share[kReducedPaletteSize] = {};
  uint64_t worstCost = 0;
  uint8_t worst[3] = {};

  void offerWorst(uint64_t cost, const uint8_t* rgb) {
    if (cost <= worstCost) return;
    worstCost = cost;
    std::memcpy(worst, rgb, 3);
  }
  // Every centre to the rounded mean of its share; a centre left without any
  // moves to the costliest colour (or cell) of the pass, one a pass. Returns
  // whether any centre moved. Once a pass: out of line, the two passes share it.
  __attribute__((noinline)) bool moveCentres(uint8_t (*centre)[3], uint32_t size, uint32_t pinned) {
    bool moved = false;
    for (uint32_t i = 0; i < size; ++i) {
      if (i == pinned) continue;
      if (share[i].count == 0) {
        if (worstCost == 0) continue;
        std::memcpy(centre[i], worst, 3);
        worstCost = 0;
        moved = true;
        continue;
      }
      uint8_t mean[3];
      roundedMean(share[i], mean);
      moved |= std::memcmp(mean, centre[i], 3) != 0;
      std::memcpy(centre[i], mean, 3);
    }
    return moved;
  }
};

// The entry nearest a cell's pixels' exact mean: the one of least count |e|^2 -
// 2 e . sum, which needs no division (of equals the first listed), and that
// least score, which plus the cell's squares is its cost.
inline uint32_t nearestToCell(NearestSearch* search, const ColourMoments& m, int64_t* score) {
  const uint32_t r5 = m.key >> 16, g5 = (m.key >> 8) & 31, b5 = m.key & 31;
  uint32_t listed = 0;
  const uint8_t* list = coarseCandidates(search, r5 >> 1, g5 >> 1, b5 >> 1, &listed);
  uint32_t best = list[0];
  int64_t bestScore = INT64_MAX;
  for (uint32_t k = 0; k < listed; ++k) {
    const uint32_t e = list[k];
    const int64_t r = search->rgb[0][e], g = search->rgb[1][e], b = search->rgb[2][e];
    const int64_t s = int64_t{m.count} * (r * r + g * g + b * b) - 2 * (r * m.red + g * m.green + b * m.blue);
    if (s < bestScore) {
      bestScore = s;
      best = e;
    }
  }
  *score = bestScore;
  return best;
}

// One Lloyd pass over the 5-bit cells (their keys their levels).
bool refineCellsPass(const ColourMoments* cells, uint32_t count, uint8_t (*centre)[3], uint32_t size, uint32_t pinned,
                     NearestSearch* search) {
  prepareNearest(centre, size, search);
  CentreSums sums;
  for (uint32_t i = 0; i < count; ++i) {
    const ColourMoments& m = cells[i];
    int64_t score = 0;
    sums.share[nearestToCell(search, m, &score)] += m;
    const int64_t cost = m.squares + score;
    if (cost > 0 && static_cast<uint64_t>(cost) > sums.worstCost) {
      uint8_t mean[3];
      roundedMean(m, mean);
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
bool refineColoursPass(const ColourMoments* colours, uint32_t count, uint8_t (*centre)[3], uint32_t size,
                       uint32_t pinned, NearestSearch* search, RedOrder* byRed) {
  prepareNearest(centre, size, search);
  prepareRedOrder(*search, byRed);
  CentreSums sums;
  for (uint32_t i = 0; i < count; ++i) {
    const ColourMoments& m = colours[i];
    uint8_t rgb[3];
    unpackRgb(m.key, rgb);
    const uint32_t best = nearestByRed(*byRed, rgb[0], rgb[1], rgb[2]);
    sums.share[best & 0xff] += m;
    sums.offerWorst(uint64_t{m.count} * (best >> 8), rgb);
  }
  return sums.moveCentres(centre, size, pinned);
}

// Each centre's costliest colour (pixel count times squared distance) and its
// cost, 0 for a centre nearest to no colour or only to its own.
void costliestColours(const ColourSet& set, NearestSearch* search, uint64_t* worstCost, uint32_t* worst) {
  forEachColour(set, [&](const uint8_t* rgb, uint32_t pixels) {
    const NearestEntry n = nearestEntry(search, rgb);
    const uint64_t cost = uint64_t{pixels} * n.distance;
    if (cost > worstCost[n.index]) {
      worstCost[n.index] = cost;
      worst[n.index] = packRgb(rgb);
    }
  });
}

// The centres with a costly colour, costliest first (ties by index), into
// order; returns how many.
uint32_t rankByCost(const uint64_t* worstCost, uint32_t size, uint32_t* order) {
  uint32_t ranked = 0;
  for (uint32_t i = 0; i < size; ++i) {
    if (worstCost[i] == 0) continue;
    uint32_t k = ranked++;
    for (; k > 0 && worstCost[order[k - 1]] < worstCost[i]; --k) order[k] = order[k - 1];
    order[k] = i;
  }
  return ranked;
}

}  // namespace

uint32_t pinWhite(uint8_t (*centre)[3], uint32_t size) {
  uint32_t best = 0, bestDistance = 0xffffffff;
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t d = colourDistance(255, 255, 255, centre[i][0], centre[i][1], centre[i][2]);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  centre[best][0] = centre[best][1] = centre[best][2] = 255;
  return best;
}

// Each round measures every distinct colour against the centres and adds, for
// as many centres as there is room, the costliest colour of each: a few rounds
// rather than one a centre, and the new centres lie in different centres'
// shares.
uint32_t fillCentres(const ColourSet& set, uint8_t (*centre)[3], uint32_t size, NearestSearch* search) {
  while (size < kReducedPaletteSize) {
    prepareNearest(centre, size, search);
    uint64_t worstCost[kReducedPaletteSize] = {};
    uint32_t worst[kReducedPaletteSize] = {};
    costliestColours(set, search, worstCost, worst);
    uint32_t order[kReducedPaletteSize];
    const uint32_t ranked = rankByCost(worstCost, size, order);
    if (ranked == 0) break;
    for (uint32_t k = 0; k < ranked && size < kReducedPaletteSize; ++k) unpackRgb(worst[order[k]], centre[size++]);
  }
  return size;
}

void refineCentres(const ColourMoments* items, uint32_t count, bool exactColours, uint8_t (*centre)[3], uint32_t size,
                   uint32_t pinned, NearestSearch* search) {
  if (exactColours) {
    RedOrder byRed;
    for (uint32_t pass = 0; pass < kExactRefinePasses; ++pass)
      if (!refineColoursPass(items, count, centre, size, pinned, search, &byRed)) break;
  } else {
    for (uint32_t pass = 0; pass < kCellRefinePasses; ++pass)
      if (!refineCellsPass(items, count, centre, size, pinned, search)) break;
  }
}

}  // namespace vuzazo
