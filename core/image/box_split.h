// The first palette of a reduction: the colour cube, at 5 bits a channel, cut
// into boxes so that the summed squared error of the pixels around their box's
// mean is as small as cuts along the axes make it. The box with the largest
// error is cut next, at the plane that leaves the two halves the least error.
// Moments are exact sums over the pixels, so only the cut planes are coarse;
// the refinement on the exact colours afterwards moves the means off the grid.
#pragma once
#include <cstdint>

namespace vuzazo {

constexpr uint32_t kBoxSide = 33;  // 32 levels a channel and a plane of zeros before them
constexpr uint32_t kBoxCells = kBoxSide * kBoxSide * kBoxSide;

// Sums over the pixels of one cell, then (after accumulation) over all cells at
// or below it on every axis. With pixels up to 2^20, colour sums fit 32 bits.
struct BoxCell {
  int64_t squares;  // sum of r^2 + g^2 + b^2
  uint32_t count, red, green, blue;
};

constexpr uint32_t kBoxSplitWorkBytes = kBoxCells * sizeof(BoxCell);

// Cuts the opaque pixels (4 bytes each, the fourth ignored) into at most
// maxBoxes boxes and writes each box's mean colour, rounded, into means. Returns
// the number of boxes: fewer than maxBoxes when no box left can be cut (all its
// pixels in one cell). cells: kBoxCells of working memory.
uint32_t splitColourBoxes(const uint8_t* rgba, uint32_t pixelCount, BoxCell* cells, uint32_t maxBoxes,
                          uint8_t (*means)[3]);

// The same cuts over the exact distinct colours, each weighted by its pixel count,
// for pictures with few enough of them: a box is a run of colours, cut on the
// channel value that leaves the least error, so colours that share a 5-bit cell
// can still go to different boxes. Reorders colours. Returns min(maxBoxes,
// count) boxes when the colours are distinct.
struct WeightedColour {
  uint32_t key;  // 0xRRGGBB
  uint32_t count;
};

uint32_t splitExactColours(WeightedColour* colours, uint32_t count, uint32_t maxBoxes, uint8_t (*means)[3]);

}  // namespace vuzazo
