/*
 * Builds the square images whose rows the benchmarks convert, and maps depths and mask patterns to
 * their names and back. makeRowCase sizes its buffers from the layout planDecode fills in, puts
 * random bytes in the row area, then sets mask bits by pattern, a set bit meaning transparent. One
 * generator with a fixed seed serves both fills in that order, so the same arguments give the same
 * image on every run.
 */
#include "bench/native/row_cases.h"

#include <cstdlib>
#include <random>

#include "core/interface/image_file_info.h"

namespace rowbench {

const char* depthName(Depth d) {
  switch (d) {
    case Depth::Bits1:
      return "1-bit";
    case Depth::Bits4:
      return "4-bit";
    case Depth::Bits8:
      return "8-bit";
  }
  return "?";
}

const char* maskName(Mask m) {
  switch (m) {
    case Mask::Opaque:
      return "opaque";
    case Mask::Circle:
      return "circle";
    case Mask::Noise:
      return "noise";
    case Mask::Transparent:
      return "transparent";
  }
  return "?";
}

bool parseDepth(const std::string& text, Depth* out) {
  // Matching against depthName's own text keeps parsing and printing in step, but a new depth must
  // join this list too. Without a match *out stays untouched.
  for (Depth d : {Depth::Bits1, Depth::Bits4, Depth::Bits8})
    if (text == depthName(d)) {
      *out = d;
      return true;
    }
  return false;
}

bool parseMask(const std::string& text, Mask* out) {
  for (Mask m : {Mask::Opaque, Mask::Circle, Mask::Noise, Mask::Transparent})
    if (text == maskName(m)) {
      *out = m;
      return true;
    }
  return false;
}

RowCase makeRowCase(Depth depth, Mask mask, uint32_t width) {
  RowCase c;
  c.width = width;
  c.height = width;
  const int32_t dataType = depth == Depth::Bits8   ? vuzazo::info::DT_INDEXED256
                           : depth == Depth::Bits4 ? vuzazo::info::DT_INDEXED16
                                                   : vuzazo::info::DT_BLACKWHITE;
  if (!vuzazo::planDecode(dataType, width, width, &c.layout)) std::abort();
  std::mt19937 random(width * 7 + static_cast<unsigned>(mask));
  c.area.resize(c.layout.rowArea);
  for (uint8_t& b : c.area) b = static_cast<uint8_t>(random());
  c.white = 15;
  const uint32_t m = c.layout.maskRow;
  c.mask.assign(static_cast<size_t>(m) * c.height, 0);
  // At width 32 the centre is 15.5 and r is 16: the corner (0, 0) gives 480.5 > 256 and is
  // transparent, while (15, 0) gives 240.5 and stays opaque.
  const double centre = (width - 1) / 2.0, r = width / 2.0;
  for (uint32_t l = 0; l < c.height; ++l) {
    uint8_t* row = c.mask.data() + static_cast<size_t>(l) * m;
    for (uint32_t x = 0; x < width; ++x) {
      bool set = false;
      switch (mask) {
        case Mask::Opaque:
          break;
        case Mask::Circle: {
          const double dx = x - centre, dy = l - centre;
          set = dx * dx + dy * dy > r * r;
          break;
        }
        case Mask::Noise:
          set = random() & 1;
          break;
        case Mask::Transparent:
          set = true;
          break;
      }
      // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1.
      if (set) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    }
    // The row fill past the image's width: writers leave it clear or set; noise
    // there too, since a conversion must give it the same treatment either way.
    if (mask == Mask::Noise)
      for (uint32_t x = width; x < m * 8; ++x)
        if (random() & 1) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
  }
  return c;
}

}  // namespace rowbench
