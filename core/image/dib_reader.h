// The true-colour bitmap reader: an icon's 16-, 24- or 32-bit image block (40-byte
// bitmap header, bottom-up rows, then the AND mask), read through a byte source,
// to 8-bit RGBA with the transparency Windows gives such an icon when it draws it.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/image/image_status.h"
#include "core/image/picture.h"

namespace vuzazo {

struct DibPlan {
  uint32_t width = 0;
  uint32_t height = 0;       // biHeight / 2: the colour bitmap and the mask share biHeight
  uint16_t bitCount = 0;     // 16, 24 or 32
  uint32_t compression = 0;  // BI_RGB (0) or BI_BITFIELDS (3)
  uint32_t workBytes = 0;    // the working memory decodeDib needs besides the picture
};

// Reads the bitmap header (and the three masks after it for BI_BITFIELDS) at
// offset and checks them. Unsupported for any other size, depth or compression, or
// a negative biHeight; TooLarge past kMaxTrueColourSide.
ImageStatus probeDib(ByteSource& source, uint32_t offset, DibPlan* plan);

// Decodes the image at offset (its header read again) into picture, whose size
// must be the plan's. The AND mask is read only when the transparency comes from
// it. work holds at least plan.workBytes bytes.
ImageStatus decodeDib(ByteSource& source, uint32_t offset, const DibPlan& plan, uint8_t* work, uint32_t workBytes,
                      PictureView picture);

}  // namespace vuzazo
