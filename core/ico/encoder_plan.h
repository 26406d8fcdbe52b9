// The icon the encoder writes, and how a host image of any size is fitted onto it:
// one 32 x 32 image in 16 colours (4 bits per pixel) or black and white (1 bit),
// followed by an all-opaque mask. The header bytes, the palettes, which source row
// and column feed each icon pixel, and the packing of a row.
//
// Icon rows are numbered as the file stores them: file row 0 is written first and
// is the bottom row of the picture. Source rows handed over by the host are
// numbered from the top.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/interface/row_flags.h"
#include "core/ico/ico_layout.h"

namespace vuzazo {

constexpr uint32_t kIconSide = 32;                                             // width and height of the written image
constexpr uint32_t kIconMaskRowBytes = 4;                                      // 32 bits, a multiple of 4 already
constexpr uint32_t kIconMaskBytes = kIconSide * kIconMaskRowBytes;             // 128
constexpr uint32_t kIconImageOffset = kIconDirSize + kDirEntrySize;            // 22: the one image block
constexpr uint32_t kIconPaletteOffset = kIconImageOffset + kBitmapHeaderSize;  // 62

// The two kinds of icon written, chosen by the host record's data type.
struct EncoderFormat {
  uint32_t colours;       // colour table entries: 16 or 2
  uint16_t bitsPerPixel;  // 4 or 1
  uint32_t rowBytes;      // S: 16 or 4
};

// Data type 8 gives 16 colours, 64 black and white; every other type (256 colours
// included) is not written: false.
bool encoderFormatFor(int32_t dataType, EncoderFormat* out);

// Sizes and offsets of the written file.
constexpr uint32_t paletteBytes(const EncoderFormat& f) { return f.colours * kRgbQuadSize; }
constexpr uint32_t iconPixelOffset(const EncoderFormat& f) { return kIconPaletteOffset + paletteBytes(f); }
constexpr uint32_t iconSizeImage(const EncoderFormat& f) { return kIconSide * f.rowBytes + kIconMaskBytes; }
constexpr uint32_t iconBytesInRes(const EncoderFormat& f) {
  return kBitmapHeaderSize + paletteBytes(f) + iconSizeImage(f);
}
constexpr uint32_t iconFileLength(const EncoderFormat& f) { return kIconImageOffset + iconBytesInRes(f); }

// The three headers, each written as it stands: reserved 0, type 1, one image; the
// directory entry of a 32 x 32 image at offset 22; its bitmap header.
void buildIconDir(uint8_t (&out)[kIconDirSize]);
void buildDirEntry(const EncoderFormat& f, uint8_t (&out)[kDirEntrySize]);
void buildBitmapHeader(const EncoderFormat& f, uint8_t (&out)[kBitmapHeaderSize]);

// A GDI palette entry as GetPaletteEntries fills it (kPaletteEntrySize bytes).
constexpr size_t kPeRed = 0;
constexpr size_t kPeGreen = 1;
constexpr size_t kPeBlue = 2;

// The colour table without a palette handle: black then white for two colours;
// entry i = (i, i, i) for sixteen (the index itself, not scaled to 0..255).
// out holds paletteBytes(f) bytes.
void buildDefaultPalette(const EncoderFormat& f, uint8_t* out);
// The colour table from fetched palette entries: the first `fetched` entries of
// `entries` (kPaletteEntrySize bytes each) become blue, green, red, 0; the rest of
// the table stays black. The flags byte is not copied. out holds paletteBytes(f).
void buildPaletteFromEntries(const EncoderFormat& f, const uint8_t* entries, uint32_t fetched, uint8_t* out);

// What feeds file row y (0..31) of a source `height` rows high.
struct IconRowSource {
  bool fetch;          // false: no source row, the icon row is all index 0
  uint32_t rowNumber;  // when fetch: the source row, counted from the top
  // When fetch: the flags of the call (core/interface/row_flags.h), 1 plus 4 on file
  // row 0 plus 2 on file row 31. They mark the icon's rows, not the calls.
  uint32_t flags;
};

// A source higher than 32 rows is sampled at even steps from its bottom row
// (s = floor(y * H / 32) counted from the bottom); a lower one sits at the top of
// the icon, with 32 - H blank rows at the bottom. Computed in 64 bits, so that no
// height of the host's 32-bit field fetches a wrong row.
IconRowSource iconRowSource(uint32_t fileRow, uint32_t height);

// The source column of icon column x (0..31): floor(x * W / 32) when W > 32, else
// x. Always below W when W > 32; may be W or more for a narrow source, whose
// columns from W on are index 0. Computed in 64 bits.
uint32_t sourceColumn(uint32_t x, uint32_t width);

// The 32 icon pixels of one icon row, sampled from a host row of `width` pixels in
// the host's form: one byte a pixel for 16 colours, one bit a pixel (most
// significant first) for black and white; nullptr when the row has no source (all
// 0). Only the pixels of the sampled columns below `width` are read. pixels
// receives kIconSide values.
void sampleIconRow(const EncoderFormat& f, const uint8_t* row, uint32_t width, uint8_t* pixels);

// Packs 32 pixels into f.rowBytes bytes: two pixels a byte, left pixel in the high
// nibble, for 16 colours; eight a byte, leftmost in bit 7, for black and white.
// Each pixel contributes only the bits of its depth, so a host index above 15
// cannot spill into its neighbour.
void packIconRow(const EncoderFormat& f, const uint8_t* pixels, uint8_t* out);

}  // namespace vuzazo
