// Nearest palette entry by squared RGB distance, exactly, without measuring
// against every entry. For a box of colours (a 4-bit cell of 16 levels a
// channel, then a 5-bit cell of 8 within it) only the entries that can be the
// nearest to some colour inside it are kept: an entry whose least distance to
// the box is above some entry's greatest distance to it never is. Searches for
// colours of one 5-bit cell then measure only that cell's short list. The lists
// are made when a search first reaches a cell and kept until the next cell, so
// searches in the colour set's order (cell by cell) make each list once.
#pragma once
#include <cstdint>

namespace vuzazo {

constexpr uint32_t kMaxNearestEntries = 256;

inline uint32_t colourDistance(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1) {
  const int32_t dr = r0 - r1, dg = g0 - g1, db = b0 - b1;
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

struct NearestSearch {
  uint32_t size = 0;
  int32_t rgb[3][kMaxNearestEntries];  // by channel, so a box's bounds run over many entries at once
  uint32_t wideCell = 0xffffffff;      // the 2-bit cell the wide list is for
  uint32_t wideCount = 0;
  uint8_t wide[kMaxNearestEntries];
  uint32_t topCell = 0xffffffff;  // the 3-bit cell the top list is for
  uint32_t topCount = 0;
  uint8_t top[kMaxNearestEntries];
  uint32_t coarseCell = 0xffffffff;  // the 4-bit cell the coarse list is for
  uint32_t coarseCount = 0;
  uint8_t coarse[kMaxNearestEntries];
  uint32_t fineCell = 0xffffffff;  // the 5-bit cell the fine list is for
  uint32_t fineCount = 0;
  uint8_t fine[kMaxNearestEntries];  // entries in ascending order
};

// rgb: size entries, 1 to 256.
void prepareNearest(const uint8_t (*rgb)[3], uint32_t size, NearestSearch* out);

// The entries that can be nearest to some colour of the 5-bit cell (red >> 3,
// green >> 3, blue >> 3), in ascending order; also for points between its
// colours (such as their mean). Valid until the next call.
const uint8_t* nearestCandidates(NearestSearch* search, uint32_t r5, uint32_t g5, uint32_t b5, uint32_t* count);

// The same for the 4-bit cell (red >> 4, green >> 4, blue >> 4): a longer list
// that is cheaper to make, for searches that visit each 5-bit cell only once.
const uint8_t* coarseCandidates(NearestSearch* search, uint32_t r4, uint32_t g4, uint32_t b4, uint32_t* count);

// The entries by red (of equal red, by index), for colours met one at a time in
// no useful order, as a few hundred distinct colours of a small picture are: a
// search sweeps out from the colour's red and stops on each side once the red
// difference alone is further than the nearest so far, with no list to make
// per cell. As exact as the lists, and the same entry of equals.
struct RedOrder {
  uint32_t size = 0;
  uint32_t start[257];  // the first of the entries of at least this red
  int32_t rgb[3][kMaxNearestEntries];
  uint8_t entry[kMaxNearestEntries];
};

void prepareRedOrder(const NearestSearch& search, RedOrder* out);

// distance << 8 | entry of an entry nearest (r, g, b), the lowest of equals.
inline uint32_t nearestByRed(const RedOrder& o, int32_t r, int32_t g, int32_t b) {
  uint32_t best = 0xffffffff;
  const uint32_t from = o.start[r];
  for (uint32_t k = from; k < o.size; ++k) {
    const int32_t dr = o.rgb[0][k] - r;
    if (static_cast<uint32_t>(dr * dr) > best >> 8) break;
    const uint32_t key = colourDistance(r, g, b, o.rgb[0][k], o.rgb[1][k], o.rgb[2][k]) << 8 | o.entry[k];
    best = key < best ? key : best;
  }
  for (uint32_t k = from; k-- > 0;) {
    const int32_t dr = r - o.rgb[0][k];
    if (static_cast<uint32_t>(dr * dr) > best >> 8) break;
    const uint32_t key = colourDistance(r, g, b, o.rgb[0][k], o.rgb[1][k], o.rgb[2][k]) << 8 | o.entry[k];
    best = key < best ? key : best;
  }
  return best;
}

struct NearestEntry {
  uint32_t index;
  uint32_t distance;
};

// An entry at the least distance from rgb: of several, the lowest.
inline NearestEntry nearestEntry(NearestSearch* search, const uint8_t* rgb) {
  uint32_t count = 0;
  const uint8_t* list = nearestCandidates(search, rgb[0] >> 3, rgb[1] >> 3, rgb[2] >> 3, &count);
  const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
  // Distance and index in one key, so the least key is the lowest of the
  // nearest entries, found without a branch on which is nearer.
  uint32_t best = 0xffffffff;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t e = list[k];
    const uint32_t key = colourDistance(r, g, b, search->rgb[0][e], search->rgb[1][e], search->rgb[2][e]) << 8 | e;
    best = key < best ? key : best;
  }
  return {best & 0xff, best >> 8};
}

}  // namespace vuzazo
