#include "core/image/over_white.h"

#include "core/common/checked.h"

namespace vuzazo {

void layOverWhite(PictureView picture) {
  constexpr uint32_t kPixelBytes = static_cast<uint32_t>(kRgbaSize);
  uint32_t rowBytes = 0, bytes = 0;
  // A picture too large to address has no memory behind it.
  if (!picture.rgba || !checkedMul(picture.width, kPixelBytes, &rowBytes) ||
      !checkedMul(rowBytes, picture.height, &bytes))
    return;
  // Most of an icon's pixels are opaque and stay as they are: the loop steps
  // a pointer over them rather than an index it would add to the start.
  for (uint8_t *p = picture.rgba, *end = picture.rgba + bytes; p != end; p += kPixelBytes) {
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

}  // namespace vuzazo
