#include "core/image/nearest_colour.h"

namespace vuzazo {
namespace {

inline int32_t largerOf(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t smallerOf(int32_t a, int32_t b) { return a < b ? a : b; }

// Of the entries entryOf(0..count) (ascending), keeps those that can be nearest
// to some point of the box lo..hi: those whose least distance to it is at most
// the smallest greatest distance of any. The nearest entry n of a point x and
// the entry f of that smallest greatest distance m satisfy near(n) <= |x - n|^2
// <= |x - f|^2 <= m, so n is kept; ties too. On one channel, with a = lo - v and
// b = v - hi, the least distance is max(a, b, 0) and the greatest -min(a, b):
// no branch on which side of the box an entry lies, which the palette decides.
template <typename EntryOf>
uint32_t keepCandidates(const NearestSearch& s, uint32_t count, EntryOf entryOf, const int32_t* lo, const int32_t* hi,
                        uint8_t* out) {
  int32_t nearest[kMaxNearestEntries];
  int32_t least = 0x7fffffff;
  // The channels unrolled, the box's bounds in locals: this runs for every
  // entry of every list a mapping or a refinement makes. The box is a cube
  // (boxOf), so b = v - hi = -(a + side) with side = hi - lo the same on every
  // channel, one bound fewer to hold.
  const int32_t low[3] = {lo[0], lo[1], lo[2]}, side = hi[0] - lo[0];
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t e = entryOf(k);
    int32_t near = 0, far = 0;
#pragma GCC unroll 3
    for (uint32_t c = 0; c < 3; ++c) {
      const int32_t a = low[c] - s.rgb[c][e], b = -(a + side);
      const int32_t n = largerOf(largerOf(a, b), 0), f = smallerOf(a, b);
      near += n * n;
      far += f * f;
    }
    nearest[k] = near;
    least = smallerOf(least, far);
  }
  uint32_t kept = 0;
  for (uint32_t k = 0; k < count; ++k) {
    out[kept] = static_cast<uint8_t>(entryOf(k));
    kept += nearest[k] <= least;
  }
  return kept;
}

void boxOf(uint32_t r, uint32_t g, uint32_t b, uint32_t shift, int32_t* lo, int32_t* hi) {
  const uint32_t v[3] = {r, g, b};
  for (uint32_t c = 0; c < 3; ++c) {
    lo[c] = static_cast<int32_t>(v[c] << shift);
    hi[c] = lo[c] + (1 << shift) - 1;
  }
}

}  // namespace

void prepareNearest(const uint8_t (*rgb)[3], uint32_t size, NearestSearch* out) {
  if (size > kMaxNearestEntries) size = kMaxNearestEntries;
  out->size = size;
  for (uint32_t i = 0; i < size; ++i)
    for (uint32_t c = 0; c < 3; ++c) out->rgb[c][i] = rgb[i][c];
  out->wideCell = out->topCell = out->coarseCell = out->fineCell = 0xffffffff;
  out->wideCount = out->topCount = out->coarseCount = out->fineCount = 0;
}

void prepareRedOrder(const NearestSearch& search, RedOrder* out) {
  out->size = search.size;
  for (uint32_t v = 0; v <= 256; ++v) out->start[v] = 0;
  for (uint32_t e = 0; e < search.size; ++e) ++out->start[search.rgb[0][e] + 1];
  for (uint32_t v = 1; v <= 256; ++v) out->start[v] += out->start[v - 1];
  // Placed in index order, so equal reds keep it; each start moves to its end
  // while placing and is put back from the one before.
  for (uint32_t e = 0; e < search.size; ++e) {
    const uint32_t k = out->start[search.rgb[0][e]]++;
    for (uint32_t c = 0; c < 3; ++c) out->rgb[c][k] = search.rgb[c][e];
    out->entry[k] = static_cast<uint8_t>(e);
  }
  for (uint32_t v = 256; v > 0; --v) out->start[v] = out->start[v - 1];
  out->start[0] = 0;
}

const uint8_t* coarseCandidates(NearestSearch* s, uint32_t r4, uint32_t g4, uint32_t b4, uint32_t* count) {
  const uint32_t coarse = r4 << 8 | g4 << 4 | b4;
  if (coarse != s->coarseCell) {
    int32_t lo[3], hi[3];
    const uint32_t r3 = r4 >> 1, g3 = g4 >> 1, b3 = b4 >> 1;
    const uint32_t top = r3 << 6 | g3 << 3 | b3;
    if (top != s->topCell) {
      const uint32_t wide = (r3 >> 1) << 4 | (g3 >> 1) << 2 | b3 >> 1;
      if (wide != s->wideCell) {
        boxOf(r3 >> 1, g3 >> 1, b3 >> 1, 6, lo, hi);
        s->wideCount = keepCandidates(
            *s, s->size, [](uint32_t k) { return k; }, lo, hi, s->wide);
        s->wideCell = wide;
      }
      boxOf(r3, g3, b3, 5, lo, hi);
      const uint8_t* list = s->wide;
      s->topCount = keepCandidates(
          *s, s->wideCount, [list](uint32_t k) { return uint32_t{list[k]}; }, lo, hi, s->top);
      s->topCell = top;
    }
    boxOf(r4, g4, b4, 4, lo, hi);
    const uint8_t* list = s->top;
    s->coarseCount = keepCandidates(
        *s, s->topCount, [list](uint32_t k) { return uint32_t{list[k]}; }, lo, hi, s->coarse);
    s->coarseCell = coarse;
  }
  *count = s->coarseCount;
  return s->coarse;
}

const uint8_t* nearestCandidates(NearestSearch* s, uint32_t r5, uint32_t g5, uint32_t b5, uint32_t* count) {
  const uint32_t fine = r5 << 10 | g5 << 5 | b5;
  if (fine == s->fineCell) {
    *count = s->fineCount;
    return s->fine;
  }
  uint32_t coarseCount = 0;
  const uint8_t* list = coarseCandidates(s, r5 >> 1, g5 >> 1, b5 >> 1, &coarseCount);
  int32_t lo[3], hi[3];
  boxOf(r5, g5, b5, 3, lo, hi);
  s->fineCount = keepCandidates(
      *s, coarseCount, [list](uint32_t k) { return uint32_t{list[k]}; }, lo, hi, s->fine);
  s->fineCell = fine;
  *count = s->fineCount;
  return s->fine;
}

}  // namespace vuzazo
