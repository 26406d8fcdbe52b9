/*
 * Expands a row by bit depth first, through one of three helpers, and then by colour type, writing
 * four bytes per pixel and moving outStep bytes between pixels, so an interlaced pass can place
 * its pixels among those of other passes. The palette and transparency key come ready in
 * PngColours, and nothing is kept from one row to the next. The header must already hold a legal
 * pair of colour type and depth, since no failure is reported from here.
 */
#include "core/image/png_expand.h"

#include <cstring>

#include "core/image/png_layout.h"

namespace vuzazo {

namespace {

inline void put(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = a;
}

// PNG stores samples high byte first, so bytes 0x12, 0x34 give 0x1234 whatever the host's byte
// order.
inline uint16_t sample16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Grey and palette pixels narrower than a byte, most significant bits first.
void expandPacked(const PngHeader& header, const PngColours& colours, const uint8_t* row, uint32_t width, uint8_t* out,
                  size_t outStep) {
  const uint32_t depth = header.bitDepth;
  const uint32_t perByte = 8 / depth;
  const uint32_t mask = (1u << depth) - 1;
  // Scales a grey level to eight bits by repeating its bits: 1 -> 255, 2 -> 85, 4 -> 17.
  const uint32_t scale = 255 / mask;
  for (uint32_t x = 0; x < width; ++x, out += outStep) {
    // Depths 1, 2 and 4 divide 8, so no pixel straddles two bytes. At depth 2, x = 5 reads byte 1
    // with shift 8 - 2 * 2 = 4, its second pair of bits from the top.
    const uint32_t shift = 8 - depth * (x % perByte + 1);
    const uint32_t v = (row[x / perByte] >> shift) & mask;
    if (header.colourType == kPngPalette) {
      std::memcpy(out, colours.palette + v * kRgbaSize, kRgbaSize);
    } else {
      const uint8_t g = static_cast<uint8_t>(v * scale);
      // The key is at the image's own depth, so it is compared with v before scaling: at depth 2 a
      // key of 2 matches v = 2, not the grey 170 written out.
      put(out, g, g, g, colours.hasKey && v == colours.keyRed ? 0 : 255);
    }
  }
}

void expand8(const PngHeader& header, const PngColours& colours, const uint8_t* row, uint32_t width, uint8_t* out,
             size_t outStep) {
  switch (header.colourType) {
    case kPngGrey:
      for (uint32_t x = 0; x < width; ++x, out += outStep) {
        const uint8_t g = row[x];
        put(out, g, g, g, colours.hasKey && g == colours.keyRed ? 0 : 255);
      }
      break;
    case kPngRgb:
      for (uint32_t x = 0; x < width; ++x, out += outStep, row += 3) {
        const bool key =
            colours.hasKey && row[0] == colours.keyRed && row[1] == colours.keyGreen && row[2] == colours.keyBlue;
        put(out, row[0], row[1], row[2], key ? 0 : 255);
      }
      break;
    case kPngPalette:
      for (uint32_t x = 0; x < width; ++x, out += outStep) std::memcpy(out, colours.palette + row[x] * kRgbaSize, 4);
      break;
    case kPngGreyAlpha:
      for (uint32_t x = 0; x < width; ++x, out += outStep, row += 2) put(out, row[0], row[0], row[0], row[1]);
      break;
    case kPngRgbAlpha:
      // Packed output has the row's own form, so one copy does. With a wider step the pixels
      // between belong to other passes and must stay untouched.
      if (outStep == kRgbaSize) {
        std::memcpy(out, row, static_cast<size_t>(width) * kRgbaSize);
      } else {
        for (uint32_t x = 0; x < width; ++x, out += outStep, row += 4) std::memcpy(out, row, kRgbaSize);
      }
      break;
    default:
      break;
  }
}

// Sixteen-bit samples keep their high byte; the tRNS key compares all sixteen bits.
void expand16(const PngHeader& header, const PngColours& colours, const uint8_t* row, uint32_t width, uint8_t* out,
              size_t outStep) {
  switch (header.colourType) {
    case kPngGrey:
      for (uint32_t x = 0; x < width; ++x, out += outStep, row += 2) {
        // Greys 0x1234 and 0x1256 both come out as 0x12, but only the one equal to the key in full
        // becomes transparent.
        const bool key = colours.hasKey && sample16(row) == colours.keyRed;
        put(out, row[0], row[0], row[0], key ? 0 : 255);
      }
      break;
    case kPngRgb:
      for (uint32_t x = 0; x < width; ++x, out += outStep, row += 6) {
        const bool key = colours.hasKey && sample16(row) == colours.keyRed && sample16(row + 2) == colours.keyGreen &&
                         sample16(row + 4) == colours.keyBlue;
        put(out, row[0], row[2], row[4], key ? 0 : 255);
      }
      break;
    case kPngGreyAlpha:
      for (uint32_t x = 0; x < width; ++x, out += outStep, row += 4) put(out, row[0], row[0], row[0], row[2]);
      break;
    case kPngRgbAlpha:
      for (uint32_t x = 0; x < width; ++x, out += outStep, row += 8) put(out, row[0], row[2], row[4], row[6]);
      break;
    default:
      break;
  }
}

}  // namespace

void expandPngRow(const PngHeader& header, const PngColours& colours, const uint8_t* row, uint32_t width, uint8_t* out,
                  size_t outStep) {
  // A depth of 0 would divide by zero in expandPacked, and anything above 8 is read as 16.
  if (header.bitDepth < 8)
    expandPacked(header, colours, row, width, out, outStep);
  else if (header.bitDepth == 8)
    expand8(header, colours, row, width, out, outStep);
  else
    expand16(header, colours, row, width, out, outStep);
}

}  // namespace vuzazo
