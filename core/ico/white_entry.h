// The white that transparent pixels of a 16- or 256-colour image are painted
// with when its colour table holds none: the image should reach the host as it
// looks laid over white, as true colour does, not boxed in whatever entry 0 is.
// An index that no opaque pixel uses can become white without changing how any
// visible pixel looks; when every index is taken, the entry nearest to white
// stands in. The decision alone, from bytes already read.
#pragma once
#include <cstdint>

#include "core/ico/row_convert.h"

namespace vuzazo {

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
