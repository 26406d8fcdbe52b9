#include "core/image/colour_set.h"

#include <cstring>

#include "core/image/picture.h"

namespace vuzazo {

uint32_t buildColourSet(const ColourSet& set, const uint8_t* rgba, uint32_t pixelCount) {
  std::memset(set.liveBlocks, 0, kColourSetLiveWords * sizeof(uint64_t));
  uint32_t lastKey = 0xffffffff;
  for (uint32_t i = 0; i < pixelCount; ++i) {
    const uint32_t key = colourKey(rgba + size_t{i} * kRgbaSize);
    if (key == lastKey) continue;
    lastKey = key;
    const uint32_t block = key >> 8;
    if (!blockLive(set, block)) {
      set.liveBlocks[block >> 6] |= uint64_t{1} << (block & 63);
      std::memset(set.bits + block * kColourSetBlockWords, 0, kColourSetBlockWords * sizeof(uint64_t));
    }
    set.bits[key >> 6] |= uint64_t{1} << (key & 63);
  }
  uint32_t total = 0;
  for (uint32_t l = 0; l < kColourSetLiveWords; ++l) {
    for (uint64_t live = set.liveBlocks[l]; live; live &= live - 1) {
      const uint32_t block = l << 6 | static_cast<uint32_t>(__builtin_ctzll(live));
      set.blockRank[block] = total;
      const uint64_t* words = set.bits + block * kColourSetBlockWords;
      uint8_t* within = set.wordRank + block * kColourSetBlockWords;
      uint32_t before = 0;
      for (uint32_t w = 0; w < kColourSetBlockWords; ++w) {
        within[w] = static_cast<uint8_t>(before);
        before += bitCount(words[w]);
      }
      total += before;
    }
  }
  return total;
}

}  // namespace vuzazo
