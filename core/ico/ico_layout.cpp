#include "core/ico/ico_layout.h"

#include "core/common/bytes.h"

namespace vuzazo {

// The array reference fixes the buffer's length at compile time, so the constant offsets stay
// inside it.
IconDirHeader parseIconDir(const uint8_t (&b)[kIconDirSize]) {
  return {loadU16(b + kIconDirReserved), loadU16(b + kIconDirType), loadU16(b + kIconDirCount)};
}

IconDirEntry parseDirEntry(const uint8_t (&b)[kDirEntrySize]) {
  return {b[kEntryWidth],
          b[kEntryHeight],
          b[kEntryColorCount],
          b[kEntryReserved],
          loadU16(b + kEntryPlanes),
          loadU16(b + kEntryBitCount),
          loadU32(b + kEntryBytesInRes),
          loadU32(b + kEntryImageOffset)};
}

BitmapHeader parseBitmapHeader(const uint8_t (&b)[kBitmapHeaderSize]) {
  return {loadU32(b + kBiSize),     loadI32(b + kBiWidth),       loadI32(b + kBiHeight),    loadU16(b + kBiPlanes),
          loadU16(b + kBiBitCount), loadU32(b + kBiCompression), loadU32(b + kBiSizeImage), loadU32(b + kBiClrUsed)};
}

IcoDepth depthFromColorCount(uint8_t colorCount) {
  switch (colorCount) {
    case 0:
      return IcoDepth::Bits8;
    case 2:
      return IcoDepth::Bits1;
    case 8:
    case 16:
      return IcoDepth::Bits4;
    default:
      return IcoDepth::Unsupported;
  }
}

IcoDepth imageDepth(uint16_t biBitCount, uint8_t colorCount) {
  switch (biBitCount) {
    case 0:
      return depthFromColorCount(colorCount);
    case 1:
      return IcoDepth::Bits1;
    case 4:
      return IcoDepth::Bits4;
    case 8:
      return IcoDepth::Bits8;
    default:
      return IcoDepth::Unsupported;
  }
}

uint32_t colorTableEntries(IcoDepth depth) {
  switch (depth) {
    case IcoDepth::Bits1:
      return 2;
    case IcoDepth::Bits4:
      return 16;
    case IcoDepth::Bits8:
      return 256;
    default:
      return 0;
  }
}

uint32_t bitsPerPixel(IcoDepth depth) {
  switch (depth) {
    case IcoDepth::Bits1:
      return 1;
    case IcoDepth::Bits4:
      return 4;
    case IcoDepth::Bits8:
      return 8;
    default:
      return 0;
  }
}

// For w = 33 the rows take 8, 20 and 36 bytes at 1, 4 and 8 bits.
uint32_t colorRowSize(IcoDepth depth, uint32_t w) {
  switch (depth) {
    case IcoDepth::Bits1:
      return rowSize1(w);
    case IcoDepth::Bits4:
      return rowSize4(w);
    case IcoDepth::Bits8:
      return rowSize8(w);
    default:
      return 0;
  }
}

}  // namespace vuzazo
