/*
 * Turns pixels, a mask and header overrides into the bitmap block of an icon image, and works out
 * the RGBA a reader should give for the same input. Both paths take their values from storedPixel,
 * so the expected colours include the loss of packing into narrow masks and any stray bits in raw.
 * Overrides of size, bit count and compression reach the header alone; rows still follow width,
 * height and kind. Pixels or raw, and a mask that is not empty, must hold width * height entries.
 */
#include "tests/kit/true_colour_builder.h"

#include <cmath>
#include <cstddef>

#include "tests/kit/byte_writer.h"

namespace fixtures {
namespace {

bool isFields(DibKind kind) { return kind == DibKind::Fields565 || kind == DibKind::Fields32; }

// The masks the pixels are packed by: the image's own for bitfields when it sets
// them, else the kind's; 5-5-5 for 16-bit BI_RGB; whole bytes otherwise.
std::array<uint32_t, 3> packingMasks(const DibImage& image) {
  if (isFields(image.kind)) {
    const auto& m = image.fieldMasks;
    return (m[0] | m[1] | m[2]) ? m : dibMasks(image.kind);
  }
  if (image.kind == DibKind::Rgb555) return {0x7c00, 0x03e0, 0x001f};
  return {0x00ff0000, 0x0000ff00, 0x000000ff};
}

// Counts the zero bits below the lowest set bit, so 0x07e0 gives 5. The s < 32 test comes first so
// that a zero mask ends the loop at 32 without a shift by 32.
unsigned lowestBit(uint32_t mask) {
  unsigned s = 0;
  while (s < 32 && !((mask >> s) & 1)) ++s;
  return s;
}

double maskMax(uint32_t mask) { return mask ? static_cast<double>(mask >> lowestBit(mask)) : 0.0; }

// An 8-bit channel into the bits of mask, rounded to nearest.
uint32_t packChannel(uint8_t c, uint32_t mask) {
  if (!mask) return 0;
  const uint64_t max = mask >> lowestBit(mask);
  // Adding 127 before dividing by 255 rounds to nearest: 128 into five bits is (128 * 31 + 127) /
  // 255 = 16. The 64-bit product cannot overflow even for a mask of all 32 bits.
  const uint64_t v = (c * max + 127) / 255;
  return static_cast<uint32_t>(v << lowestBit(mask)) & mask;
}

// The stored value of pixel i.
uint32_t storedPixel(const DibImage& image, size_t i) {
  if (!image.raw.empty()) return image.raw[i];
  const Rgba& p = image.pixels[i];
  const auto masks = packingMasks(image);
  uint32_t v = packChannel(p[0], masks[0]) | packChannel(p[1], masks[1]) | packChannel(p[2], masks[2]);
  if (image.kind == DibKind::Rgb32Alpha) v |= static_cast<uint32_t>(p[3]) << 24;
  // Bitfields at 32 bits carry the alpha in the bits no mask uses, where a reader
  // that took it would show it.
  if (image.kind == DibKind::Fields32 && ((masks[0] | masks[1] | masks[2]) & 0xff000000u) == 0)
    v |= static_cast<uint32_t>(p[3]) << 24;
  return v;
}

bool transparentAt(const DibImage& image, size_t i) { return !image.mask.empty() && image.mask[i] != 0; }

}  // namespace

uint16_t dibBits(DibKind kind) {
  switch (kind) {
    case DibKind::Rgb555:
    case DibKind::Fields565:
      return 16;
    case DibKind::Rgb24:
      return 24;
    default:
      return 32;
  }
}

uint32_t dibCompression(DibKind kind) { return isFields(kind) ? 3 : 0; }

std::array<uint32_t, 3> dibMasks(DibKind kind) {
  if (kind == DibKind::Fields565) return {0xf800, 0x07e0, 0x001f};
  if (kind == DibKind::Fields32) return {0x00ff0000, 0x0000ff00, 0x000000ff};
  return {0, 0, 0};
}

DibImage makeDib(uint32_t w, uint32_t h, DibKind kind) {
  DibImage image;
  image.width = w;
  image.height = h;
  image.kind = kind;
  image.pixels.resize(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      Rgba& p = image.pixels[static_cast<size_t>(y) * w + x];
      // The divisor is 1 for a single column, which avoids dividing by zero; otherwise the last
      // column reaches 255.
      p[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
      p[2] = static_cast<uint8_t>((x * 37 + y * 91 + 13) % 256);
      // A 2 x 2 image gets 255, 192, 128 and 64, as the last pixel's share falls short of the full
      // 255; a fully clear pixel has to be set afterwards.
      p[3] = kind == DibKind::Rgb32NoAlpha ? 0 : static_cast<uint8_t>(255 - (x + y * w) * 255 / (w * h));
    }
  }
  return image;
}

std::vector<uint8_t> checkerMask(uint32_t w, uint32_t h) {
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = (x + y) % 2;
  return mask;
}

// Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or
// 16 bytes.
uint32_t dibColourRow(uint32_t w, uint32_t bits) { return ((w * bits + 31) / 32) * 4; }
uint32_t dibMaskRow(uint32_t w) { return ((w + 31) / 32) * 4; }

std::vector<uint8_t> buildDibBlock(const DibImage& image) {
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  const uint16_t bits = dibBits(image.kind);
  const uint32_t colourRow = dibColourRow(w, bits);
  const uint32_t maskRow = dibMaskRow(w);
  std::vector<uint8_t> out;
  put32(out, image.biSize);
  put32(out, static_cast<uint32_t>(image.biWidth ? image.biWidth : static_cast<int32_t>(w)));
  // The default height is doubled because it counts the colour rows and the mask rows together.
  put32(out, static_cast<uint32_t>(image.biHeight ? image.biHeight : static_cast<int32_t>(2 * h)));
  put16(out, 1);
  put16(out, image.biBitCount ? image.biBitCount : bits);
  put32(out, image.biCompression != UINT32_MAX ? image.biCompression : dibCompression(image.kind));
  put32(out, h * (colourRow + maskRow));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  if (isFields(image.kind))
    for (uint32_t m : packingMasks(image)) put32(out, m);

  for (uint32_t r = 0; r < h; ++r) {
    const size_t y = h - 1 - r;
    std::vector<uint8_t> row(colourRow, 0);
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t v = storedPixel(image, y * w + x);
      // Low byte first, so 0x00RRGGBB lands as blue, green, red; bytes past the last pixel stay 0
      // as padding.
      for (unsigned b = 0; b < bits / 8u; ++b) row[x * (bits / 8) + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  if (!image.withMask) return out;
  for (uint32_t r = 0; r < h; ++r) {
    const size_t y = h - 1 - r;
    // Bit 7 is the leftmost pixel: x = 10 sets 0x20 in byte 1.
    std::vector<uint8_t> row(maskRow, 0);
    for (uint32_t x = 0; x < w; ++x)
      if (transparentAt(image, y * w + x)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

IconEntry entryFor(const DibImage& image) {
  IconEntry entry;
  entry.width = image.width >= 256 ? 0 : static_cast<uint8_t>(image.width);
  entry.height = image.height >= 256 ? 0 : static_cast<uint8_t>(image.height);
  entry.planes = 1;
  entry.bitCount = dibBits(image.kind);
  entry.block = buildDibBlock(image);
  return entry;
}

IconEntry pngEntry(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
  IconEntry entry;
  entry.width = w >= 256 ? 0 : static_cast<uint8_t>(w);
  entry.height = h >= 256 ? 0 : static_cast<uint8_t>(h);
  entry.planes = 1;
  entry.bitCount = 32;
  entry.block = std::move(png);
  return entry;
}

std::vector<Rgba> expectedRgba(const DibImage& image) {
  const size_t n = static_cast<size_t>(image.width) * image.height;
  std::vector<Rgba> out(n);
  const auto masks = packingMasks(image);
  const bool rgb32 = image.kind == DibKind::Rgb32Alpha || image.kind == DibKind::Rgb32NoAlpha;
  bool anyAlpha = false;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = storedPixel(image, i);
    for (int c = 0; c < 3; ++c) {
      const double max = maskMax(masks[c]);
      const double value = static_cast<double>((v & masks[c]) >> lowestBit(masks[c]));
      // Scales by the mask's largest value and rounds: 16 in five bits gives floor(131.6 + 0.5) =
      // 132.
      out[i][c] = static_cast<uint8_t>(std::floor(value * 255.0 / max + 0.5));
    }
    out[i][3] = static_cast<uint8_t>(v >> 24);
    if (rgb32 && out[i][3] != 0) anyAlpha = true;
  }
  // One nonzero alpha byte makes the whole image use its alpha and ignore the mask. Otherwise the
  // top bytes copied above are replaced from the mask, also for Fields32, whose written alpha must
  // not show.
  if (!(rgb32 && anyAlpha))
    for (size_t i = 0; i < n; ++i) out[i][3] = transparentAt(image, i) ? 0 : 255;
  return out;
}

}  // namespace fixtures
