// The reduction's palette after the split: white kept as one entry of its own,
// entries added where the split ran out of boxes, and Lloyd passes that move
// every entry to the mean of what is nearest it. Integer arithmetic only.
#pragma once
#include <cstdint>

#include "core/image/colour_moments.h"
#include "core/image/colour_set.h"
#include "core/image/nearest_colour.h"

namespace vuzazo {

// No entry is pinned (the picture has no white).
constexpr uint32_t kNoPinnedEntry = 256;

// The entry nearest white (the lowest of equals) made white; returns it. The
// passes leave it where it is.
uint32_t pinWhite(uint8_t (*centre)[3], uint32_t size);

// Adds entries until there are 256 or every colour of the set is one: the
// costliest colour of each entry's share, costliest first, a round at a time.
// Returns the new size.
uint32_t fillCentres(const ColourSet& set, uint8_t (*centre)[3], uint32_t size, NearestSearch* search);

// The Lloyd passes over items: the exact distinct colours (exactColours), or
// the 5-bit cells. Every entry but pinned moves to the rounded mean of the
// pixels nearest it; one left without any takes the costliest item of the pass.
void refineCentres(const ColourMoments* items, uint32_t count, bool exactColours, uint8_t (*centre)[3], uint32_t size,
                   uint32_t pinned, NearestSearch* search);

// White stays one entry: any other entry that rounded to it moves off by one.
inline void keepOneWhite(uint8_t (*centre)[3], uint32_t size, uint32_t pinned) {
  for (uint32_t i = 0; i < size; ++i)
    if (i != pinned && centre[i][0] == 255 && centre[i][1] == 255 && centre[i][2] == 255) centre[i][2] = 254;
}

}  // namespace vuzazo
