// The first palette of a reduction: weighted colours (exact colours, or 5-bit
// cells standing for the colours inside them) cut into boxes so that the summed
// squared error of the pixels around their box's mean is as small as cuts along
// the axes make it. The box with the largest error is cut next, at the channel
// value that leaves the two halves the least error. Moments are exact sums over
// the pixels, so cutting cells only makes the cut planes coarse; the refinement
// afterwards moves the means off the grid.
#pragma once
#include <cstdint>

namespace vuzazo {

// The pixels of one colour, or of one 5-bit cell.
struct ColourMoments {
  uint32_t key;  // the values the cuts go by: red << 16 | green << 8 | blue (levels, for a cell)
  uint32_t count;
  uint32_t red, green, blue;  // sums over the pixels; up to 2^20 pixels fit
  int64_t squares;            // sum of r^2 + g^2 + b^2
};

inline ColourMoments momentsOfColour(const uint8_t* rgb, uint32_t pixels) {
  const uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
  return {r << 16 | g << 8 | b, pixels, r * pixels, g * pixels, b * pixels, int64_t{r * r + g * g + b * b} * pixels};
}

inline void addMoments(ColourMoments* to, const ColourMoments& m) {
  to->count += m.count;
  to->red += m.red;
  to->green += m.green;
  to->blue += m.blue;
  to->squares += m.squares;
}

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
