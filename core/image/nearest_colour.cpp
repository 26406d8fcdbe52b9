#include "core/image/nearest_colour.h"


namespace vuzazo {
namespace {

constexpr uint32_t kNeighbourWalks = 3;

void sortAlongWidestChannel(NearestSearch* out) {
  const uint32_t size = out->size;
  // The channel of the largest spread (size times the variance, in integers)
  // prunes the most.
  int64_t bestSpread = -1;
  for (uint32_t c = 0; c < 3; ++c) {
    int64_t sum = 0, squares = 0;
    for (uint32_t i = 0; i < size; ++i) {
      sum += out->rgb[i][c];
      squares += int64_t{out->rgb[i][c]} * out->rgb[i][c];
    }
    const int64_t spread = squares * size - sum * sum;
    if (spread > bestSpread) {
      bestSpread = spread;
      out->axis = c;
    }
  }
  for (uint32_t i = 0; i < size; ++i) {
    const NearestSearch::Sorted e{out->rgb[i][out->axis], {out->rgb[i][0], out->rgb[i][1], out->rgb[i][2]}, i};
    // Insertion keeps equal values in index order.
    uint32_t j = i;
    while (j > 0 && out->sorted[j - 1].along > e.along) {
      out->sorted[j] = out->sorted[j - 1];
      --j;
    }
    out->sorted[j] = e;
  }
  uint32_t pos = 0;
  for (uint32_t v = 0; v <= 256; ++v) {
    while (pos < size && out->sorted[pos].along < static_cast<int32_t>(v)) ++pos;
    out->firstAtLeast[v] = static_cast<uint16_t>(pos);
  }
}

NearestEntry walkSorted(const NearestSearch& s, int32_t r, int32_t g, int32_t b, int32_t along, NearestEntry best) {
  const uint32_t start = s.firstAtLeast[along];
  for (uint32_t i = start; i < s.size; ++i) {
    const NearestSearch::Sorted& e = s.sorted[i];
    const uint32_t apart = static_cast<uint32_t>(e.along - along);
    if (apart * apart >= best.distance) break;
    const uint32_t d = colourDistance(r, g, b, e.rgb[0], e.rgb[1], e.rgb[2]);
    if (d < best.distance) best = {e.index, d};
  }
  for (uint32_t i = start; i-- > 0;) {
    const NearestSearch::Sorted& e = s.sorted[i];
    const uint32_t apart = static_cast<uint32_t>(along - e.along);
    if (apart * apart >= best.distance) break;
    const uint32_t d = colourDistance(r, g, b, e.rgb[0], e.rgb[1], e.rgb[2]);
    if (d < best.distance) best = {e.index, d};
  }
  return best;
}

}  // namespace

void prepareNearest(const uint8_t (*rgb)[3], uint32_t size, NearestSearch* out) {
  if (size > kMaxNearestEntries) size = kMaxNearestEntries;
  out->size = size;
  for (uint32_t i = 0; i < size; ++i) {
    for (uint32_t c = 0; c < 3; ++c) out->rgb[i][c] = rgb[i][c];
  }
  sortAlongWidestChannel(out);
  // Each entry's nearest others, found by walking outwards along the sorted
  // channel until the distance on it alone passes the last of the list. Distance
  // and index make one key, so keys are distinct and the list is one list.
  const uint32_t listed = size - 1 < kNearestNeighbours ? size - 1 : kNearestNeighbours;
  for (uint32_t p = 0; p < size; ++p) {
    const NearestSearch::Sorted& from = out->sorted[p];
    uint32_t keys[kNearestNeighbours];
    uint32_t n = 0;
    auto offer = [&](const NearestSearch::Sorted& e) {
      const uint32_t key = colourDistance(from.rgb[0], from.rgb[1], from.rgb[2], e.rgb[0], e.rgb[1], e.rgb[2]) << 8 | e.index;
      if (n == listed) {
        if (key >= keys[n - 1]) return;
        --n;
      }
      uint32_t k = n++;
      for (; k > 0 && keys[k - 1] > key; --k) keys[k] = keys[k - 1];
      keys[k] = key;
    };
    // The walk may stop once a list is full and the channel gap alone is at
    // least its last distance.
    auto done = [&](int32_t gap) { return n == listed && (uint32_t(gap * gap) << 8) > keys[n - 1]; };
    for (uint32_t q = p + 1; q < size && !done(out->sorted[q].along - from.along); ++q) offer(out->sorted[q]);
    for (uint32_t q = p; q-- > 0 && !done(from.along - out->sorted[q].along);) offer(out->sorted[q]);
    const uint32_t i = from.index;
    out->neighbourCount[i] = static_cast<uint8_t>(n);
    for (uint32_t k = 0; k < n; ++k) {
      out->neighbour[i][k] = static_cast<uint8_t>(keys[k] & 0xff);
      out->neighbourDistance[i][k] = keys[k] >> 8;
    }
  }
}

NearestEntry nearestEntry(const NearestSearch& s, const uint8_t* rgb, uint32_t hint) {
  const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
  if (hint >= s.size) hint = 0;
  const int32_t* h = s.rgb[hint];
  NearestEntry best{hint, colourDistance(r, g, b, h[0], h[1], h[2])};
  // A walk that runs out of neighbours but found a nearer entry starts again
  // from that one, whose reach is shorter; a few times, then the sorted walk.
  for (uint32_t walk = 0; walk < kNeighbourWalks; ++walk) {
    const uint32_t from = best.index;
    // Entries at least twice as far from `from` as the colour is cannot be
    // nearer: |x - e| >= |f - e| - |x - f| >= |x - f|. In squares: 4 times.
    const uint64_t reach = uint64_t{best.distance} * 4;
    const uint32_t count = s.neighbourCount[from];
    for (uint32_t k = 0; k < count; ++k) {
      if (s.neighbourDistance[from][k] >= reach) return best;
      const int32_t* e = s.rgb[s.neighbour[from][k]];
      const uint32_t d = colourDistance(r, g, b, e[0], e[1], e[2]);
      if (d < best.distance) best = {s.neighbour[from][k], d};
    }
    if (count + 1 >= s.size) return best;  // the list held every other entry
    if (best.index == from) break;
  }
  return walkSorted(s, r, g, b, rgb[s.axis], best);
}

}  // namespace vuzazo
