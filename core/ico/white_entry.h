// The white rule, in one place: which entries of a colour table count as white,
// how many entries a table stores (biClrUsed), the white index inspection gives
// a record and the one the chooser paints with, and, for a 16- or 256-colour
// image whose table holds no white, the white its transparent pixels get. The
// image should reach the host, and the chooser's page, as it looks laid over
// white, as true colour does, not boxed in whatever entry 0 is. An index that no
// opaque pixel uses can become white without changing how any visible pixel
// looks; when every index is taken, the entry nearest to white stands in. The
// decisions alone, from bytes already read.
#pragma once
#include <cstdint>

#include "core/ico/row_convert.h"

namespace vuzazo {

enum class IcoDepth;  // ico_layout.h

constexpr unsigned kWhiteSum = 765;  // red + green + blue of pure white

// Entries actually stored in the file for a depth: biClrUsed when a 4- or 8-bit
// header gives 0 < biClrUsed < 2^bits (a shortened table, as the platform's own
// bitmap reader takes it), otherwise colorTableEntries(depth).
uint32_t storedTableEntries(IcoDepth depth, uint32_t clrUsed);

// The first of n four-byte entries whose first three bytes sum to kWhiteSum, else
// n. A stored table (blue, green, red, reserved) and a palette (red, green, blue,
// flags) hold the same three colour bytes, so either is read alike.
uint32_t firstWhiteEntry(const uint8_t* entries, uint32_t n);
// Whether any of the n entries is white.
inline bool holdsWhite(const uint8_t* entries, uint32_t n) { return firstWhiteEntry(entries, n) < n; }

// The record's white index from a table of n entries: the last white one, 0
// without one (the transparency look may still place a white: placeWhite).
uint8_t tableWhiteIndex(const uint8_t* entries, uint32_t n);

// The white index the chooser paints transparent pixels with: the first of the
// table's entries that is white, else the last entry (15 for 16 colours, 255 for
// 256). table holds entries RGBQUADs.
uint8_t chooserWhiteIndex(const uint8_t* table, uint32_t entries);

struct IndexUse {
  bool used[256] = {};  // by at least one opaque pixel
  bool anyTransparent = false;
};

// Marks the indices of the opaque pixels of a 4- or 8-bit image from its stored
// colour bitmap (layout.bitmapBytes, bottom row first) and its mask
// (layout.maskBytes), laid out as decoding reads them, width pixels a row. Pixels
// past the width never reach the host and count for nothing.
void markOpaqueIndices(const DecodeLayout& layout, uint32_t width, uint32_t height, const uint8_t* bitmap,
                       const uint8_t* mask, IndexUse* use);

struct WhitePlacement {
  uint8_t index = 0;
  bool addWhite = false;  // entry `index` is to become white (255, 255, 255, flags 0)
};

// Of n (16 or 256) palette entries: the lowest index no opaque pixel uses, to be
// made white; or, with every index used, the entry nearest to white (least
// squared distance, the lowest index of equals), left as it is.
WhitePlacement placeWhite(const uint8_t* entries, uint32_t n, const IndexUse& use);

// Makes entry `index` of the palette entries white.
void storeWhite(uint8_t* entries, uint8_t index);

}  // namespace vuzazo
