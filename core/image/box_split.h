// The first palette of a reduction: weighted colours (exact colours, or 5-bit
// cells standing for the colours inside them) cut into boxes so that the summed
// squared error of the pixels around their box's mean is as small as cuts along
// the axes make it. The box with the largest error is cut next, at the channel
// value that leaves the two halves the least error. Moments are exact sums over
// the pixels, so cutting cells only makes the cut planes coarse; the refinement
// afterwards moves the means off the grid.
#pragma once
#include <cstdint>

#include "core/image/colour_moments.h"

namespace vuzazo {

constexpr uint32_t kMaxSplitItems = 32 * 32 * 32;  // every 5-bit cell
// Working memory for splitting count items: their order as the boxes take them
// (the items stay where they are), with each one's key and pixel count.
constexpr uint32_t splitWorkBytes(uint32_t count) { return count * (2 * sizeof(uint32_t) + sizeof(uint16_t)); }

// Cuts items (up to kMaxSplitItems) into at most maxBoxes boxes and writes each
// box's mean colour, rounded, into means. work: splitWorkBytes(count), 4-byte
// aligned. Returns the number of boxes: fewer than maxBoxes only when there are
// fewer items with distinct keys.
uint32_t splitColours(const ColourMoments* items, uint32_t count, uint8_t* work, uint32_t maxBoxes,
                      uint8_t (*means)[3]);

}  // namespace vuzazo
