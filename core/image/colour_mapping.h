// The reduction's last stage: each pixel to a palette entry. A picture of at
// most 256 colours is indexed through a small hash table of its colours; any
// other takes each pixel's exact nearest entry (the lowest of equals), found
// among the few candidates of its 5-bit cell once for each distinct colour, or,
// in a small picture, by a sweep of the entries in red order.
#pragma once
#include <cstdint>

#include "core/image/colour_reduction.h"
#include "core/image/colour_set.h"
#include "core/image/nearest_colour.h"

namespace vuzazo {

constexpr uint32_t kFewTableSlots = 2 * kReducedPaletteSize;

// Up to 256 distinct colours of a picture, in a table from which a picture of
// more colours is soon told, and the entry each one maps to.
struct FewColours {
  uint32_t* table;                       // kFewTableSlots words of working memory
  uint8_t* entry;                        // kFewTableSlots bytes: the entry of each slot's colour
  uint32_t colour[kReducedPaletteSize];  // the colours (packRgb), in the order found
  uint32_t count;
};

// Fills few with the picture's colours; false for more than 256.
bool findFewColours(const uint8_t* rgba, uint32_t pixelCount, FewColours* few);

constexpr uint32_t kNoColour = 0xffffffff;  // an empty slot

// The slot of key: where it is, or the empty slot it would take. The table is
// never full, so the probe ends.
inline uint32_t fewSlot(const uint32_t* table, uint32_t key) {
  static_assert(kFewTableSlots == 512, "the hash keeps 9 bits");
  uint32_t slot = (key * 0x9e3779b1u) >> 23;
  while (table[slot] != kNoColour && table[slot] != key) slot = (slot + 1) & (kFewTableSlots - 1);
  return slot;
}

// The entry colour i of few (its colour[i]) maps to.
inline void setFewEntry(FewColours* few, uint32_t i, uint8_t entry) {
  few->entry[fewSlot(few->table, few->colour[i])] = entry;
}

// Each pixel the entry of its colour.
void indexFewColours(const uint8_t* rgba, uint32_t pixelCount, const FewColours& few, uint8_t* indices);

// For a picture of at most 256 colours, each pixel its colour's nearest entry
// of search's palette; false, with no index written, for more colours.
bool mapFewColours(const uint8_t* rgba, uint32_t pixelCount, FewColours* few, const NearestSearch& search,
                   uint8_t* indices);

// Each pixel its nearest entry of search's palette. setReady: set holds the
// picture partitioned already; otherwise it is partitioned here when needed.
void mapNearest(const uint8_t* rgba, uint32_t pixelCount, const ColourSet& set, bool setReady, NearestSearch* search,
                uint8_t* indices);

}  // namespace vuzazo
