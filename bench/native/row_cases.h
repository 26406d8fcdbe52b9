// The images the row benchmarks convert: one decoding's block (row area and whole
// mask) for a depth, a width and a mask pattern, laid out as the decoder lays it
// out. Shared by the Google Benchmark and the callgrind driver.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ico/row_convert.h"

namespace rowbench {

enum class Depth { Bits1, Bits4, Bits8 };
enum class Mask { Opaque, Circle, Noise, Transparent };

const char* depthName(Depth d);
const char* maskName(Mask m);
bool parseDepth(const std::string& text, Depth* out);
bool parseMask(const std::string& text, Mask* out);

struct RowCase {
  vuzazo::DecodeLayout layout;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> area;  // the row area, holding a stored row of random bytes
  std::vector<uint8_t> mask;  // the whole mask, H rows of M bytes, bottom row first
  uint8_t white = 0;

  const uint8_t* maskRow(uint32_t l) const { return mask.data() + static_cast<size_t>(l) * layout.maskRow; }
  uint64_t pixels() const { return static_cast<uint64_t>(width) * height; }
};

// A square image of the given width. Opaque: every mask bit clear. Circle: the
// usual icon shape, transparent outside the inscribed circle. Noise: every bit
// random, the worst case for any shortcut. Transparent: every bit set.
RowCase makeRowCase(Depth depth, Mask mask, uint32_t width);

// Converts every row of the image once, in stored order, as the decoder does.
// The conversion's work depends on the mask alone, so the rows need not be
// restored between runs.
inline void convertImage(RowCase& c) {
  for (uint32_t l = 0; l < c.height; ++l) vuzazo::convertToHostRow(c.layout, c.area.data(), c.maskRow(l), c.white);
}

}  // namespace rowbench
