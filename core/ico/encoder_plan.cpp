/*
 * Builds the parts of an icon file that holds one square image of 2 or 16 colours.
 * encoderFormatFor picks the format from which the other builders take their sizes. For each row
 * of the file, iconRowSource names the source row to fetch, sampleIconRow reduces it to one colour
 * index per byte, and packIconRow packs those indexes to 1 or 4 bits. A larger source is thinned
 * by skipping rows and columns; a smaller one sits at the top left, with index 0 around it.
 */
#include "core/ico/encoder_plan.h"

#include <cstring>

#include "core/common/bytes.h"
#include "core/interface/image_file_info.h"

namespace vuzazo {

bool encoderFormatFor(int32_t dataType, EncoderFormat* out) {
  switch (dataType) {
    case info::DT_INDEXED16:
      *out = {16, 4, rowSize4(kIconSide)};
      return true;
    case info::DT_BLACKWHITE:
      *out = {2, 1, rowSize1(kIconSide)};
      return true;
    default:
      // out is left untouched here, so the result must be tested before the format is used.
      return false;
  }
}

void buildIconDir(uint8_t (&out)[kIconDirSize]) {
  storeU16(out + kIconDirReserved, 0);
  storeU16(out + kIconDirType, kIconTypeIcon);
  storeU16(out + kIconDirCount, 1);
}

void buildDirEntry(const EncoderFormat& f, uint8_t (&out)[kDirEntrySize]) {
  out[kEntryWidth] = static_cast<uint8_t>(kIconSide);
  out[kEntryHeight] = static_cast<uint8_t>(kIconSide);
  out[kEntryColorCount] = static_cast<uint8_t>(f.colours);
  out[kEntryReserved] = 0;
  // Planes and bit count stay 0: the colour count alone tells readers the depth.
  storeU16(out + kEntryPlanes, 0);
  storeU16(out + kEntryBitCount, 0);
  storeU32(out + kEntryBytesInRes, iconBytesInRes(f));
  storeU32(out + kEntryImageOffset, kIconImageOffset);
}

void buildBitmapHeader(const EncoderFormat& f, uint8_t (&out)[kBitmapHeaderSize]) {
  storeU32(out + kBiSize, kBitmapHeaderSize);
  storeI32(out + kBiWidth, kIconSide);
  storeI32(out + kBiHeight, 2 * kIconSide);  // colour bitmap and mask together
  storeU16(out + kBiPlanes, 1);
  storeU16(out + kBiBitCount, f.bitsPerPixel);
  storeU32(out + kBiCompression, 0);
  storeU32(out + kBiSizeImage, iconSizeImage(f));
  storeI32(out + kBiXPelsPerMeter, 0);
  storeI32(out + kBiYPelsPerMeter, 0);
  storeU32(out + kBiClrUsed, 0);
  storeU32(out + kBiClrImportant, 0);
}

namespace {
// The stored order is blue, green, red and a zero byte, the reverse of the arguments.
void storeQuad(uint8_t* quad, uint8_t red, uint8_t green, uint8_t blue) {
  quad[0] = blue;
  quad[1] = green;
  quad[2] = red;
  quad[3] = 0;
}
}  // namespace

void buildDefaultPalette(const EncoderFormat& f, uint8_t* out) {
  if (f.colours == 2) {
    storeQuad(out, 0, 0, 0);
    storeQuad(out + kRgbQuadSize, 255, 255, 255);
    return;
  }
  for (uint32_t i = 0; i < f.colours; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    storeQuad(out + i * kRgbQuadSize, v, v, v);
  }
}

void buildPaletteFromEntries(const EncoderFormat& f, const uint8_t* entries, uint32_t fetched, uint8_t* out) {
  for (uint32_t i = 0; i < f.colours; ++i) {
    uint8_t* quad = out + i * kRgbQuadSize;
    // Entries from fetched onward are not read and become black, so a short fetch still fills the
    // whole table.
    if (i < fetched) {
      const uint8_t* e = entries + i * kPaletteEntrySize;
      storeQuad(quad, e[kPeRed], e[kPeGreen], e[kPeBlue]);
    } else {
      storeQuad(quad, 0, 0, 0);
    }
  }
}

IconRowSource iconRowSource(uint32_t fileRow, uint32_t height) {
  IconRowSource r{false, 0, 0};
  uint32_t fromBottom = 0;
  // For a height of 48, file row 0 takes source row 47 and file row 31 takes row 1, as 31 * 48 /
  // 32 is 46.
  if (height > kIconSide) {
    // y < 32, so y * H / 32 < H: always a row of the source.
    fromBottom = static_cast<uint32_t>(static_cast<uint64_t>(fileRow) * height / kIconSide);
  } else {
    const uint32_t blank = kIconSide - height;
    // File rows run bottom up, so the blank ones come first: a height of 20 leaves rows 0 to 11
    // empty and row 12 takes source row 19. A height of 0 returns here for every row, before
    // height - 1 could wrap.
    if (fileRow < blank) return r;
    fromBottom = fileRow - blank;
  }
  r.fetch = true;
  r.rowNumber = height - 1 - fromBottom;
  r.flags = rowFlags(fileRow, kIconSide);
  return r;
}

uint32_t sourceColumn(uint32_t x, uint32_t width) {
  if (width <= kIconSide) return x;
  // A width of 64 takes every second column, from 0 to 62.
  return static_cast<uint32_t>(static_cast<uint64_t>(x) * width / kIconSide);
}

void sampleIconRow(const EncoderFormat& f, const uint8_t* row, uint32_t width, uint8_t* pixels) {
  std::memset(pixels, 0, kIconSide);
  // With no source row the indexes stay 0, which gives a blank row.
  if (row == nullptr) return;
  for (uint32_t x = 0; x < kIconSide; ++x) {
    const uint32_t c = sourceColumn(x, width);
    if (c >= width) break;  // a narrow source: its columns end here
    if (f.bitsPerPixel == 1) {
      // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
      pixels[x] = static_cast<uint8_t>((row[c / 8] >> (7 - c % 8)) & 1);
    } else {
      pixels[x] = row[c];
    }
  }
}

void packIconRow(const EncoderFormat& f, const uint8_t* pixels, uint8_t* out) {
  // The 1-bit branch only sets bits, so old contents must be cleared first.
  std::memset(out, 0, f.rowBytes);
  if (f.bitsPerPixel == 1) {
    for (uint32_t x = 0; x < kIconSide; ++x)
      out[x / 8] = static_cast<uint8_t>(out[x / 8] | ((pixels[x] & 1) << (7 - x % 8)));
    return;
  }
  // The left pixel goes in the high half: indexes 3 and 10 give 0x3A. The masks keep a larger
  // index from spilling into its neighbour.
  for (uint32_t k = 0; k < kIconSide / 2; ++k)
    out[k] = static_cast<uint8_t>(((pixels[2 * k] & 0x0F) << 4) | (pixels[2 * k + 1] & 0x0F));
}

}  // namespace vuzazo
