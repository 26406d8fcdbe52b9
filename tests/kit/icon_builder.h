// Icon files built byte by byte from a short recipe, for every test, fuzzer seed
// and demo: no icon comes from elsewhere. Platform-free.
//
//   IconImage a = makeImage(32, 32, 16);          // 32 x 32, 16 colours, a pattern
//   a.mask = transparentCorner(a, 4);             // some transparent pixels
//   std::vector<uint8_t> file = buildIcon({a, makeImage(16, 16, 0)});
//
// Pixels and mask are given top row first, one entry per pixel; the builder stores
// them bottom row first, packed and padded as an icon file does.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace fixtures {

using Rgbq = std::array<uint8_t, 4>;  // blue, green, red, reserved

struct IconImage {
  // Directory entry.
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t colorCount = 0;  // 2, 16, 8 or 0 (256 colours), or anything else for a bad entry
  uint8_t reserved = 0;
  uint16_t entryPlanes = 0;
  uint16_t entryBitCount = 0;
  // Bitmap header.
  uint32_t biSize = 40;
  uint16_t biBitCount = 0;  // bits per stored pixel: 1, 4, 8, or 16/24/32 for true colour
  uint32_t biClrUsed = 0;   // written as given; the table stored is always `palette`
  // The bitmap's own size where the directory's bytes cannot say it (256 is stored
  // as 0 there); 0 means the entry's width and height.
  uint16_t bitmapWidth = 0;
  uint16_t bitmapHeight = 0;
  // Colour table as stored (its length is what is written).
  std::vector<Rgbq> palette;
  // One value per pixel, top row first: a colour index (or, for true colour, the
  // low byte of every colour byte).
  std::vector<uint8_t> pixels;
  // One flag per pixel, top row first: 1 = transparent.
  std::vector<uint8_t> mask;
  // Filled by buildIcon: where the image block went.
  uint32_t imageOffset = 0;

  unsigned pixelWidth() const { return bitmapWidth ? bitmapWidth : width; }
  unsigned pixelHeight() const { return bitmapHeight ? bitmapHeight : height; }
  uint8_t pixel(unsigned x, unsigned y) const { return pixels[y * pixelWidth() + x]; }
  bool transparent(unsigned x, unsigned y) const { return mask[y * pixelWidth() + x] != 0; }
};

// Bits per stored pixel for a colour count byte: 2 -> 1, 16 and 8 -> 4, 0 -> 8.
uint16_t bitsForColorCount(uint8_t colorCount);

// A w x h image with the given colour count byte: a diagonal pattern of every
// index the depth allows, an opaque mask, and a colour table of distinct colours
// with no white entry. A side of 256 is written as 0 in the directory.
IconImage makeImage(unsigned w, unsigned h, uint8_t colorCount);

// Every `every`-th pixel transparent, from the first; with white >= 0, that entry
// of the table made white.
IconImage masked(IconImage image, unsigned every, int white = -1);

// The table cut to its first `entries`, as biClrUsed then says; the pixels are
// left as they are, so some may index past it.
IconImage shortTable(IconImage image, unsigned entries);

// Every pixel's index taken modulo n: an image that uses indices 0 .. n - 1 only.
IconImage foldIndices(IconImage image, unsigned n);

// A colour table of n distinct colours, none of them white.
std::vector<Rgbq> distinctPalette(unsigned n);

// Row sizes as stored: bits per pixel rounded up to whole 32-bit words.
uint32_t storedRowSize(unsigned width, unsigned bits);

// The complete file: header, directory, then each image block in order. Sets each
// image's imageOffset.
std::vector<uint8_t> buildIcon(std::vector<IconImage>& images);
std::vector<uint8_t> buildIcon(const std::vector<IconImage>& images);

// Just the image block (bitmap header, colour table, colour bitmap, mask).
std::vector<uint8_t> buildImageBlock(const IconImage& image);

// A 4- or 8-bit image's palette as the module opens it, worked out from the
// recipe: the stored table (as long as biClrUsed says), black after it up to 16
// or 256 entries; where the stored entries hold no white and some pixel is
// transparent, the lowest index no opaque pixel uses made white, or with every
// index used, the entry nearest to white. `white` is the index transparent
// pixels decode to.
struct OpenedPalette {
  std::vector<Rgbq> entries;
  uint8_t white = 0;
};
OpenedPalette openedPalette(const IconImage& image);

// One directory entry and the block it points at, for files whose blocks are made
// elsewhere (true colour, PNG) or mixed with indexed ones. Every byte of the entry
// is the caller's; the size and offset follow the block unless set.
struct IconEntry {
  uint8_t width = 0;  // 0 stands for 256
  uint8_t height = 0;
  uint8_t colorCount = 0;
  uint8_t reserved = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  std::vector<uint8_t> block;
  std::optional<uint32_t> bytesInRes;   // default: the block's size
  std::optional<uint32_t> imageOffset;  // default: where the block is written
};

// An indexed image's entry, with the same bytes buildIcon writes for it.
IconEntry entryFor(const IconImage& image);

// Header, directory, then every block in order, each right after the one before.
std::vector<uint8_t> buildIconFile(const std::vector<IconEntry>& entries);

}  // namespace fixtures
