#include "core/image/over_white.h"

#include <cstddef>

namespace vuzazo {

void layOverWhite(PictureView picture) {
  if (!picture.rgba) return;
  const size_t rowBytes = size_t{picture.width} * kRgbaSize;
  for (uint32_t y = 0; y < picture.height; ++y) {
    uint8_t* p = picture.rgba + size_t{y} * rowBytes;
    for (uint32_t x = 0; x < picture.width; ++x, p += kRgbaSize) {
      const uint32_t a = p[3];
      if (a == 255) continue;
      // White shows through by what the pixel lacks of full cover; rounding to
      // nearest keeps a pixel of alpha 0 exactly white whatever its colour.
      const uint32_t white = 255 * (255 - a) + 127;
      p[0] = static_cast<uint8_t>((p[0] * a + white) / 255);
      p[1] = static_cast<uint8_t>((p[1] * a + white) / 255);
      p[2] = static_cast<uint8_t>((p[2] * a + white) / 255);
      p[3] = 255;
    }
  }
}

}  // namespace vuzazo
