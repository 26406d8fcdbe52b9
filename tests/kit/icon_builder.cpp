#include "tests/kit/icon_builder.h"

#include <cstddef>

#include "tests/kit/byte_writer.h"

namespace fixtures {
namespace {

// A nonzero biBitCount wins; 0 falls back to the depth implied by the colour count byte.
uint16_t storedBits(const IconImage& image) {
  return image.biBitCount ? image.biBitCount : bitsForColorCount(image.colorCount);
}

// Appends one padded row. It starts zeroed because the 1- and 4-bit cases OR pixels in, and so the
// padding stays zero. The leftmost pixel takes the highest bits: at 4 bits, values 1, 2, 3 become
// 0x12, 0x30, 0, 0.
void packRow(std::vector<uint8_t>& out, const uint8_t* values, unsigned width, unsigned bits) {
  const uint32_t size = storedRowSize(width, bits);
  std::vector<uint8_t> row(size, 0);
  for (unsigned x = 0; x < width; ++x) {
    const uint8_t v = values[x];
    switch (bits) {
      case 1:
        if (v & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        break;
      case 4:
        row[x / 2] |= static_cast<uint8_t>((x % 2) ? (v & 0x0f) : (v << 4));
        break;
      case 8:
        row[x] = v;
        break;
      default:  // true colour: every byte of the pixel carries the value
        for (unsigned b = 0; b < bits / 8; ++b) row[x * (bits / 8) + b] = v;
        break;
    }
  }
  out.insert(out.end(), row.begin(), row.end());
}

}  // namespace

uint16_t bitsForColorCount(uint8_t colorCount) {
  switch (colorCount) {
    case 2:
      return 1;
    case 8:
    case 16:
      return 4;
    case 0:
      return 8;
    default:
      return 4;
  }
}

// For example, 33 pixels at 1 bit give (33 + 31) / 32 = 2 words, so 8 bytes.
uint32_t storedRowSize(unsigned width, unsigned bits) { return ((width * bits + 31) / 32) * 4; }

std::vector<Rgbq> distinctPalette(unsigned n) {
  std::vector<Rgbq> palette(n);
  for (unsigned i = 0; i < n; ++i) {
    // Spread over the cube, never reaching 255, 255, 255.
    palette[i] = {static_cast<uint8_t>((i * 37) % 251), static_cast<uint8_t>((i * 91 + 17) % 253),
                  static_cast<uint8_t>((i * 53 + 101) % 254), 0};
  }
  return palette;
}

IconImage makeImage(unsigned w, unsigned h, uint8_t colorCount) {
  IconImage image;
  image.width = static_cast<uint8_t>(w);
  image.height = static_cast<uint8_t>(h);
  if (w > 255) image.bitmapWidth = static_cast<uint16_t>(w);
  if (h > 255) image.bitmapHeight = static_cast<uint16_t>(h);
  image.colorCount = colorCount;
  const uint16_t bits = bitsForColorCount(colorCount);
  const unsigned colours = 1u << bits;
  image.palette = distinctPalette(colours);
  image.pixels.resize(w * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) image.pixels[y * w + x] = static_cast<uint8_t>((x + 3 * y) % colours);
  image.mask.assign(w * h, 0);
  return image;
}

IconImage masked(IconImage image, unsigned every, int white) {
  // `every` must be at least 1, or the loop never advances.
  for (size_t i = 0; i < image.mask.size(); i += every) image.mask[i] = 1;
  if (white >= 0) image.palette[white] = {255, 255, 255, 0};
  return image;
}

IconImage shortTable(IconImage image, unsigned entries) {
  // Growing the table instead fills the new entries with zeros, which is black.
  image.palette.resize(entries);
  image.biClrUsed = entries;
  return image;
}

IconImage foldIndices(IconImage image, unsigned n) {
  for (uint8_t& p : image.pixels) p = uint8_t(p % n);
  return image;
}

std::vector<uint8_t> buildImageBlock(const IconImage& image) {
  const unsigned w = image.pixelWidth();
  const unsigned h = image.pixelHeight();
  const uint16_t bits = storedBits(image);
  std::vector<uint8_t> out;
  put32(out, image.biSize);
  put32(out, w);
  // The header's height covers the colour bitmap and the mask together, so a 16-row image says 32.
  put32(out, 2 * h);
  put16(out, 1);
  put16(out, bits);
  put32(out, 0);
  // Both bitmaps without the colour table: 32 x 32 at 4 bits gives 32 * (16 + 4) = 640.
  put32(out, h * (storedRowSize(w, bits) + storedRowSize(w, 1)));
  put32(out, 0);
  put32(out, 0);
  put32(out, image.biClrUsed);
  put32(out, 0);
  // A header whose size field says otherwise still occupies 40 bytes here; the
  // reader must refuse it before it matters.
  for (const Rgbq& q : image.palette) out.insert(out.end(), q.begin(), q.end());
  for (unsigned r = 0; r < h; ++r) packRow(out, &image.pixels[(h - 1 - r) * w], w, bits);
  for (unsigned r = 0; r < h; ++r) packRow(out, &image.mask[(h - 1 - r) * w], w, 1);
  return out;
}

OpenedPalette openedPalette(const IconImage& image) {
  const unsigned n = storedBits(image) == 8 ? 256 : 16;
  const unsigned stored = image.biClrUsed > 0 && image.biClrUsed < n ? image.biClrUsed : n;
  OpenedPalette opened;
  opened.entries.assign(n, Rgbq{0, 0, 0, 0});
  bool white = false;
  for (unsigned j = 0; j < stored && j < image.palette.size(); ++j) {
    const Rgbq& q = image.palette[j];
    opened.entries[j] = q;
    if (q[0] + q[1] + q[2] == 765) white = true, opened.white = static_cast<uint8_t>(j);
  }
  bool transparent = false;
  std::vector<bool> used(n, false);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.mask[i])
      transparent = true;
    else
      used[image.pixels[i] % n] = true;
  }
  if (white || !transparent) return opened;
  for (unsigned j = 0; j < n; ++j)
    if (!used[j]) {
      opened.entries[j] = {255, 255, 255, 0};
      opened.white = static_cast<uint8_t>(j);
      return opened;
    }
  unsigned best = ~0u;
  for (unsigned j = 0; j < n; ++j) {
    const Rgbq& q = opened.entries[j];
    const unsigned d = (255 - q[0]) * (255 - q[0]) + (255 - q[1]) * (255 - q[1]) + (255 - q[2]) * (255 - q[2]);
    if (d < best) best = d, opened.white = static_cast<uint8_t>(j);
  }
  return opened;
}

IconEntry entryFor(const IconImage& image) {
  IconEntry entry;
  entry.width = image.width;
  entry.height = image.height;
  entry.colorCount = image.colorCount;
  entry.reserved = image.reserved;
  entry.planes = image.entryPlanes;
  entry.bitCount = image.entryBitCount;
  entry.block = buildImageBlock(image);
  return entry;
}

std::vector<uint8_t> buildIconFile(const std::vector<IconEntry>& entries) {
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<uint16_t>(entries.size()));
  // The first block follows the 6-byte header and 16 bytes per entry: 38 for two entries.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
  for (const IconEntry& entry : entries) {
    out.push_back(entry.width);
    out.push_back(entry.height);
    out.push_back(entry.colorCount);
    out.push_back(entry.reserved);
    put16(out, entry.planes);
    put16(out, entry.bitCount);
    put32(out, entry.bytesInRes.value_or(static_cast<uint32_t>(entry.block.size())));
    put32(out, entry.imageOffset.value_or(offset));
    // Advances by the block's real size even when an entry overrides its size or offset, so later
    // defaults still point at their blocks.
    offset += static_cast<uint32_t>(entry.block.size());
  }
  for (const IconEntry& entry : entries) out.insert(out.end(), entry.block.begin(), entry.block.end());
  return out;
}

std::vector<uint8_t> buildIcon(std::vector<IconImage>& images) {
  std::vector<IconEntry> entries;
  // Repeats buildIconFile's offset sum, which holds because entryFor sets no overrides.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (IconImage& image : images) {
    entries.push_back(entryFor(image));
    image.imageOffset = offset;
    offset += static_cast<uint32_t>(entries.back().block.size());
  }
  return buildIconFile(entries);
}

std::vector<uint8_t> buildIcon(const std::vector<IconImage>& images) {
  // Works on a copy, so the caller's imageOffset fields stay unchanged.
  std::vector<IconImage> copy = images;
  return buildIcon(copy);
}

}  // namespace fixtures
