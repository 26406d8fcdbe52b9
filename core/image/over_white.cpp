#include "core/image/over_white.h"

#include "core/common/checked.h"

namespace vuzazo {

namespace {

inline void layPixelOverWhite(uint8_t* p) {
  const uint32_t a = p[3];
  if (a == 255) return;
  // White shows through by what the pixel lacks of full cover; rounding to
  // nearest keeps a pixel of alpha 0 exactly white whatever its colour.
  const uint32_t white = 255 * (255 - a) + 127;
  p[0] = static_cast<uint8_t>((p[0] * a + white) / 255);
  p[1] = static_cast<uint8_t>((p[1] * a + white) / 255);
  p[2] = static_cast<uint8_t>((p[2] * a + white) / 255);
  p[3] = 255;
}

}  // namespace

void layOverWhite(PictureView picture) {
  constexpr uint32_t kPixelBytes = static_cast<uint32_t>(kRgbaSize);
  uint32_t rowBytes = 0, bytes = 0;
  // A picture too large to address has no memory behind it.
  if (!picture.rgba || !checkedMul(picture.width, kPixelBytes, &rowBytes) ||
      !checkedMul(rowBytes, picture.height, &bytes))
    return;
  // Most of an icon's pixels are opaque and stay as they are: two pixels are
  // looked at a step, and passed over together when both are.
  uint32_t i = 0;
  for (; bytes - i >= 2 * kPixelBytes; i += 2 * kPixelBytes) {
    uint8_t* p = picture.rgba + i;
    if ((p[3] & p[3 + kPixelBytes]) == 255) continue;
    layPixelOverWhite(p);
    layPixelOverWhite(p + kPixelBytes);
  }
  if (i < bytes) layPixelOverWhite(picture.rgba + i);
}

}  // namespace vuzazo
