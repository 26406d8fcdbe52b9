// The distinct colours of an opaque picture, one bit per 24-bit colour, with the
// number of set bits before every block of words and before every word in its
// block. A colour's rank among the distinct colours (its slot in arrays kept per
// distinct colour) then costs one popcount, and walking the bits gives the
// distinct colours in one fixed order, that of their keys. A key puts the high
// bits of the channels first, so a block of 256 keys is a small cube of colours
// (8 reds, 8 greens, 4 blues): a smooth picture touches few blocks, and colours
// that follow each other on a walk are close. 2 MiB of bits and 512 KiB of ranks,
// but a block is only cleared and visited once a pixel uses it, as told by one
// bit a block, so the time is the picture's, not the colour cube's.
#pragma once
#include <cstdint>

namespace vuzazo {

constexpr uint32_t kColourSetWords = (uint32_t{1} << 24) / 64;
constexpr uint32_t kColourSetBlockWords = 4;
constexpr uint32_t kColourSetBlocks = kColourSetWords / kColourSetBlockWords;
constexpr uint32_t kColourSetLiveWords = kColourSetBlocks / 64;
constexpr uint32_t kWhiteKey = 0xffffff;  // every bit set, as white is

struct ColourSet {
  uint64_t* bits = nullptr;       // kColourSetWords
  uint32_t* blockRank = nullptr;  // kColourSetBlocks: set bits in all earlier blocks
  uint64_t* liveBlocks = nullptr; // kColourSetLiveWords: blocks whose bits and rank are valid
  uint8_t* wordRank = nullptr;     // kColourSetWords: set bits in earlier words of the block
};

// Block (red >> 3, green >> 3, blue >> 2), then red & 7, green & 7, blue & 3.
inline uint32_t colourKey(const uint8_t* rgb) {
  const uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
  return (r >> 3) << 19 | (g >> 3) << 14 | (b >> 2) << 8 | (r & 7) << 5 | (g & 7) << 2 | (b & 3);
}

inline void colourOfKey(uint32_t key, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>((key >> 19) << 3 | ((key >> 5) & 7));
  rgb[1] = static_cast<uint8_t>(((key >> 14) & 31) << 3 | ((key >> 2) & 7));
  rgb[2] = static_cast<uint8_t>(((key >> 8) & 63) << 2 | (key & 3));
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
  return set.blockRank[word / kColourSetBlockWords] + set.wordRank[word] +
         bitCount(set.bits[word] & ((uint64_t{1} << (key & 63)) - 1));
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
