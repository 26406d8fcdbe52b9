// The bitmap reader: an icon's 16-, 24- or 32-bit image block (40-byte bitmap
// header, bottom-up rows, then the AND mask), and where asked its 1-, 4- or 8-bit
// uncompressed one (the colour table between the header and the rows), read
// through a byte source, to 8-bit RGBA with the transparency Windows gives such
// an icon when it draws it.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/image/image_status.h"
#include "core/image/picture.h"

namespace vuzazo {

// Which depths a probe takes: true colour alone, or the indexed ones as well
// (BI_RGB only). The chooser draws indexed images its own way and asks for true
// colour alone.
enum class DibDepths : uint8_t { TrueColour, WithIndexed };

struct DibPlan {
  uint32_t width = 0;
  uint32_t height = 0;        // biHeight / 2: the colour bitmap and the mask share biHeight
  uint16_t bitCount = 0;      // 16, 24 or 32; 1, 4 or 8 when indexed ones were asked for
  uint32_t compression = 0;   // BI_RGB (0) or BI_BITFIELDS (3)
  uint32_t tableEntries = 0;  // indexed: the colour table's stored entries (biClrUsed may shorten it)
  uint32_t workBytes = 0;     // the working memory decodeDib needs besides the picture
};

// Reads the bitmap header (and the three masks after it for BI_BITFIELDS) at
// offset and checks them. Unsupported for any other size, depth or compression
// (1, 4 and 8 bits unless depths says WithIndexed), or a negative biHeight;
// TooLarge past kMaxTrueColourSide. An indexed probe reads no more than the header.
ImageStatus probeDib(ByteSource& source, uint32_t offset, DibPlan* plan, DibDepths depths = DibDepths::TrueColour);

// Decodes the image at offset (its header read again) into picture, whose size
// must be the plan's. The AND mask is read only when the transparency comes from
// it (always, for an indexed image). work holds at least plan.workBytes bytes.
ImageStatus decodeDib(ByteSource& source, uint32_t offset, const DibPlan& plan, uint8_t* work, uint32_t workBytes,
                      PictureView picture);

}  // namespace vuzazo
