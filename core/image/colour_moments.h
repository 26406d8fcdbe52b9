// The sums the reduction's stages pass each other: of one colour's or one 5-bit
// cell's pixels (ColourMoments, the items the split and the refinement work on),
// and of many such items (MomentSums: a box of the split, a centre's share).
// Integer sums, exact for any picture up to kMaxReductionPixels pixels.
#pragma once
#include <cstdint>

namespace vuzazo {

// A colour as one key, red << 16 | green << 8 | blue: ascending keys are the
// colours in red, then green, then blue order.
inline uint32_t packRgb(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

inline void unpackRgb(uint32_t key, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(key >> 16);
  rgb[1] = static_cast<uint8_t>(key >> 8);
  rgb[2] = static_cast<uint8_t>(key);
}

// The pixels of one colour, or of one 5-bit cell.
struct ColourMoments {
  uint32_t key;  // the values the cuts go by: red << 16 | green << 8 | blue (levels, for a cell)
  uint32_t count;
  uint32_t red, green, blue;  // sums over the pixels; up to 2^20 pixels fit
  int64_t squares;            // sum of r^2 + g^2 + b^2

  void addPixel(const uint8_t* rgb) {
    const uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
    ++count;
    red += r;
    green += g;
    blue += b;
    squares += r * r + g * g + b * b;
  }
};

inline ColourMoments momentsOfColour(const uint8_t* rgb, uint32_t pixels) {
  const uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
  return {packRgb(rgb), pixels, r * pixels, g * pixels, b * pixels, int64_t{r * r + g * g + b * b} * pixels};
}

// The mean of the item's pixels, each channel rounded to nearest; count > 0.
inline void roundedMean(const ColourMoments& m, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>((m.red + m.count / 2) / m.count);
  rgb[1] = static_cast<uint8_t>((m.green + m.count / 2) / m.count);
  rgb[2] = static_cast<uint8_t>((m.blue + m.count / 2) / m.count);
}

// Sums over many items; wide enough for every pixel of the largest picture.
// Starts from zero only when value-initialised ({}), so that a table of them
// costs nothing until its entries in use are cleared.
struct MomentSums {
  int64_t count, red, green, blue, squares;

  // Adds one item (ColourMoments) or other sums (MomentSums): the same fields.
  template <typename Moments>
  MomentSums& operator+=(const Moments& m) {
    count += m.count;
    red += m.red;
    green += m.green;
    blue += m.blue;
    squares += m.squares;
    return *this;
  }
  MomentSums& operator-=(const MomentSums& m) {
    count -= m.count;
    red -= m.red;
    green -= m.green;
    blue -= m.blue;
    squares -= m.squares;
    return *this;
  }
};

inline MomentSums operator-(MomentSums a, const MomentSums& b) { return a -= b; }

// The mean of the summed pixels, each channel rounded to nearest; count > 0.
inline void roundedMean(const MomentSums& m, uint8_t* rgb) {
  const int64_t half = m.count / 2;
  rgb[0] = static_cast<uint8_t>((m.red + half) / m.count);
  rgb[1] = static_cast<uint8_t>((m.green + half) / m.count);
  rgb[2] = static_cast<uint8_t>((m.blue + half) / m.count);
}

}  // namespace vuzazo
