// Laying a picture over white: the host has no alpha, so each pixel becomes what
// it looks like on a white page, and a fully transparent pixel is exactly white.
#pragma once
#include "core/image/picture.h"

namespace vuzazo {

// In place: each channel c with alpha a becomes (c * a + 255 * (255 - a) + 127) / 255,
// and alpha becomes 255.
void layOverWhite(PictureView picture);

}  // namespace vuzazo
