// The distinct colours of an opaque picture, one bit per 24-bit colour, with the
// number of set bits before every block of words. A colour's rank among the
// distinct colours (its slot in arrays kept per distinct colour) then costs a few
// popcounts, and walking the bits gives the distinct colours in ascending order
// of 0xRRGGBB. 2 MiB of bits and 256 KiB of ranks, but a block (the 256 blues of
// one red and green) is only cleared and visited once a pixel uses it, as told by
// one bit a block, so the time is the picture's, not the colour cube's.
#pragma once
#include <cstdint>

namespace vuzazo {

constexpr uint32_t kColourSetWords = (uint32_t{1} << 24) / 64;
constexpr uint32_t kColourSetBlockWords = 4;
constexpr uint32_t kColourSetBlocks = kColourSetWords / kColourSetBlockWords;
constexpr uint32_t kColourSetLiveWords = kColourSetBlocks / 64;
constexpr uint32_t kWhiteKey = 0xffffff;

struct ColourSet {
  uint64_t* bits = nullptr;       // kColourSetWords
  uint32_t* blockRank = nullptr;  // kColourSetBlocks: set bits in all earlier blocks
  uint64_t* liveBlocks = nullptr; // kColourSetLiveWords: blocks whose bits and rank are valid
};

inline uint32_t colourKey(const uint8_t* rgb) {
  return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

inline uint32_t bitCount(uint64_t word) { return static_cast<uint32_t>(__builtin_popcountll(word)); }

inline bool blockLive(const ColourSet& set, uint32_t block) { return (set.liveBlocks[block >> 6] >> (block & 63)) & 1; }

inline bool colourPresent(const ColourSet& set, uint32_t key) {
  return blockLive(set, key >> 8) && ((set.bits[key >> 6] >> (key & 63)) & 1);
}

// The number of distinct colours below key; key must be present for this to be
// its slot.
inline uint32_t colourRank(const ColourSet& set, uint32_t key) {
  const uint32_t word = key >> 6;
  uint32_t rank = set.blockRank[word / kColourSetBlockWords];
  for (uint32_t w = word & ~(kColourSetBlockWords - 1); w < word; ++w) rank += bitCount(set.bits[w]);
  return rank + bitCount(set.bits[word] & ((uint64_t{1} << (key & 63)) - 1));
}

// Fills the set from pixelCount pixels of 4 bytes (the fourth ignored) and
// returns the number of distinct colours.
uint32_t buildColourSet(const ColourSet& set, const uint8_t* rgba, uint32_t pixelCount);

// Calls visit(key, rank) for every distinct colour, ranks 0, 1, 2, ... in order.
template <typename Visit>
void forEachColour(const ColourSet& set, Visit&& visit) {
  uint32_t rank = 0;
  for (uint32_t l = 0; l < kColourSetLiveWords; ++l) {
    for (uint64_t live = set.liveBlocks[l]; live; live &= live - 1) {
      const uint32_t block = l << 6 | static_cast<uint32_t>(__builtin_ctzll(live));
      for (uint32_t w = block * kColourSetBlockWords; w < (block + 1) * kColourSetBlockWords; ++w) {
        for (uint64_t bits = set.bits[w]; bits; bits &= bits - 1)
          visit(w << 6 | static_cast<uint32_t>(__builtin_ctzll(bits)), rank++);
      }
    }
  }
}

}  // namespace vuzazo
