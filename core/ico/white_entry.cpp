#include "core/ico/white_entry.h"

#include "core/ico/ico_layout.h"

namespace vuzazo {
namespace {

bool isWhite(const uint8_t* entry) { return unsigned{entry[0]} + entry[1] + entry[2] == kWhiteSum; }

}  // namespace

uint32_t storedTableEntries(IcoDepth depth, uint32_t clrUsed) {
  return bitmapTableEntries(bitsPerPixel(depth), clrUsed);
}

uint32_t firstWhiteEntry(const uint8_t* entries, uint32_t n) {
  uint32_t i = 0;
  for (; i < n; ++i, entries += kPaletteEntrySize)
    if (isWhite(entries)) break;
  return i;
}

uint8_t tableWhiteIndex(const uint8_t* entries, uint32_t n) {
  uint8_t white = 0;
  for (uint32_t j = 0; j < n; ++j)
    if (isWhite(entries + j * kPaletteEntrySize)) white = static_cast<uint8_t>(j);
  return white;
}

uint8_t chooserWhiteIndex(const uint8_t* table, uint32_t entries) {
  const uint32_t white = firstWhiteEntry(table, entries);
  return static_cast<uint8_t>(white < entries ? white : entries - 1);
}

void markOpaqueIndices(const DecodeLayout& layout, uint32_t width, uint32_t height, const uint8_t* bitmap,
                       const uint8_t* mask, IndexUse* use) {
  // Any kind but Indexed16 is read as 8-bit.
  const uint32_t bits = layout.kind == RowKind::Indexed16 ? 4 : 8;
  for (uint32_t l = 0; l < height; ++l) {
    const uint8_t* row = bitmap + l * layout.colourRow;
    const uint8_t* maskRow = mask + l * layout.maskRow;
    for (uint32_t x = 0; x < width; ++x) {
      if (maskBit(maskRow, layout.maskRow, x)) {
        use->anyTransparent = true;
        continue;
      }
      use->used[packedIndex(row, x, bits)] = true;
    }
  }
}

WhitePlacement placeWhite(const uint8_t* entries, uint32_t n, const IndexUse& use) {
  // The used table has 256 places and the index is one byte.
  if (n > 256) n = 256;
  WhitePlacement placement;
  for (uint32_t j = 0; j < n; ++j) {
    if (!use.used[j]) {
      placement.index = static_cast<uint8_t>(j);
      placement.addWhite = true;
      return placement;
    }
  }
  uint32_t best = 0xFFFFFFFFu;
  for (uint32_t j = 0; j < n; ++j) {
    const uint8_t* e = entries + j * kPaletteEntrySize;
    uint32_t distance = 0;
    for (unsigned c = 0; c < 3; ++c) distance += (255u - e[c]) * (255u - e[c]);
    // Strictly less keeps the lowest of equals. (250, 250, 250) scores 75 and beats (255, 255,
    // 240) at 225.
    if (distance < best) {
      best = distance;
      placement.index = static_cast<uint8_t>(j);
    }
  }
  return placement;
}

void storeWhite(uint8_t* entries, uint8_t index) {
  uint8_t* e = entries + index * kPaletteEntrySize;
  e[0] = e[1] = e[2] = 255;
  e[3] = 0;
}

}  // namespace vuzazo
