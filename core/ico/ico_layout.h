// The icon file's byte layout, in one place: the file header and the directory
// entries, their field offsets, the row sizes, and the rule that decides an
// image's colour depth; the bitmap header's own layout is the image layer's
// (core/image/bitmap_layout.h). Shared by inspection, decoding, the encoder and
// the chooser.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/image/bitmap_layout.h"

namespace vuzazo {

// File header (ICONDIR), 6 bytes at offset 0.
constexpr size_t kIconDirSize = 6;
constexpr size_t kIconDirReserved = 0;
constexpr size_t kIconDirType = 2;
constexpr size_t kIconDirCount = 4;
constexpr uint16_t kIconTypeIcon = 1;

// Directory entry (ICONDIRENTRY), 16 bytes; entry i starts at 6 + 16 i.
constexpr size_t kDirEntrySize = 16;
constexpr size_t kEntryWidth = 0;
constexpr size_t kEntryHeight = 1;
constexpr size_t kEntryColorCount = 2;
constexpr size_t kEntryReserved = 3;
constexpr size_t kEntryPlanes = 4;
constexpr size_t kEntryBitCount = 6;
constexpr size_t kEntryBytesInRes = 8;
constexpr size_t kEntryImageOffset = 12;

constexpr uint32_t dirEntryOffset(uint32_t index) {
  return static_cast<uint32_t>(kIconDirSize + kDirEntrySize * index);
}

constexpr size_t kPaletteEntrySize = 4;  // a GDI palette entry: red, green, blue, flags

struct IconDirHeader {
  uint16_t reserved;
  uint16_t type;
  uint16_t count;
};

struct IconDirEntry {
  uint8_t width;
  uint8_t height;
  uint8_t colorCount;
  uint8_t reserved;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t bytesInRes;
  uint32_t imageOffset;
};

struct BitmapHeader {
  uint32_t size;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  uint32_t clrUsed;
};

// Parse fields from bytes that the caller has already read in full.
IconDirHeader parseIconDir(const uint8_t (&bytes)[kIconDirSize]);
IconDirEntry parseDirEntry(const uint8_t (&bytes)[kDirEntrySize]);
BitmapHeader parseBitmapHeader(const uint8_t (&bytes)[kBitmapHeaderSize]);

// The header passes when reserved is 0 and type is 1 (icon).
inline bool iconDirValid(const IconDirHeader& h) { return h.reserved == 0 && h.type == kIconTypeIcon; }

// Colour depth of an image, and what it implies.
enum class IcoDepth { Bits1, Bits4, Bits8, Unsupported };

// The directory's colour count byte alone: 2 -> 1 bit, 16 (and 8, read as 16) ->
// 4 bits, 0 (256 colours) -> 8 bits, anything else unsupported.
IcoDepth depthFromColorCount(uint8_t colorCount);

// The depth an image is read and drawn at: its bitmap header's biBitCount when that
// is 1, 4 or 8; the colour count byte when biBitCount is 0 (as some writers leave
// it); unsupported for any other biBitCount (16, 24, 32: true colour). Reading a
// true-colour image by its colour count alone would show its own bytes as noise.
IcoDepth imageDepth(uint16_t biBitCount, uint8_t colorCount);

// Colour table entries of a depth: 2, 16 or 256 (0 for unsupported).
uint32_t colorTableEntries(IcoDepth depth);
// Bits per pixel in the file: 1, 4 or 8 (0 for unsupported).
uint32_t bitsPerPixel(IcoDepth depth);

// Row sizes, each a multiple of 4 bytes: a stored row of w pixels at 1, 4 or 8
// bits, padded to 32 bits; none wraps for w up to kMaxDecodeWidth (row_convert.h).
constexpr uint32_t rowSize1(uint32_t w) { return ((w + 31) / 32) * 4; }
constexpr uint32_t rowSize4(uint32_t w) { return ((((w + 1) & ~1u) * 4 + 31) / 32) * 4; }
constexpr uint32_t rowSize8(uint32_t w) { return (w + 3) & ~3u; }
// The transparency mask is a 1-bit row.
constexpr uint32_t maskRowSize(uint32_t w) { return rowSize1(w); }

// Colour bitmap row size S of a depth; 0 for unsupported.
uint32_t colorRowSize(IcoDepth depth, uint32_t w);

}  // namespace vuzazo
