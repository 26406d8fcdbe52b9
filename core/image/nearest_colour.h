// Nearest palette entry by squared RGB distance, without measuring against every
// entry. A search starts from a hint (the entry the colour had in the last pass,
// or the previous colour's, which is close: colours come in ascending order) and
// walks the hint's neighbours, nearest first, as far as twice the colour's
// distance to the hint: an entry further from the hint than that is further from
// the colour than the hint is. Only when a neighbour list runs out first does the
// search fall back to the palette sorted along its widest channel, walked
// outwards from the colour's place on it.
#pragma once
#include <cstdint>

namespace vuzazo {

constexpr uint32_t kMaxNearestEntries = 256;
constexpr uint32_t kNearestNeighbours = 12;

inline uint32_t colourDistance(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1) {
  const int32_t dr = r0 - r1, dg = g0 - g1, db = b0 - b1;
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

struct NearestSearch {
  struct Sorted {
    int32_t along;  // the value on the sorting channel
    int32_t rgb[3];
    uint32_t index;  // position in the caller's palette
  };
  uint32_t size = 0;
  uint32_t axis = 0;
  int32_t rgb[kMaxNearestEntries][3];
  Sorted sorted[kMaxNearestEntries];
  uint16_t firstAtLeast[257];  // first sorted entry whose value on the channel is >= v
  // Per entry its nearest other entries, nearest first (ties by index), with
  // their squared distances.
  uint8_t neighbourCount[kMaxNearestEntries];
  uint8_t neighbour[kMaxNearestEntries][kNearestNeighbours];
  uint32_t neighbourDistance[kMaxNearestEntries][kNearestNeighbours];
};

// rgb: size entries, 1 to 256.
void prepareNearest(const uint8_t (*rgb)[3], uint32_t size, NearestSearch* out);

struct NearestEntry {
  uint32_t index;
  uint32_t distance;
};

// An entry at the least distance from rgb; of several, which one depends only
// on the palette, the colour and the hint. hint: any entry below size.
NearestEntry nearestEntry(const NearestSearch& search, const uint8_t* rgb, uint32_t hint);

}  // namespace vuzazo
