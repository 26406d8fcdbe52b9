// A smooth gradient over a narrow range: 72 x 72 pixels of 5184 colours, every
// one its own, in 81 five-bit cells. More colours than the reduction cuts exactly
// and fewer cells than entries, so the split leaves entries over and the top-up
// fills them. The colour reduction fuzzer's seed and its native test share it.
#pragma once
#include <cstdint>
#include <vector>

namespace fuzz {

constexpr uint32_t kTopUpSide = 72;

inline std::vector<uint8_t> topUpPicture() {
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < kTopUpSide; ++y)
    for (uint32_t x = 0; x < kTopUpSide; ++x)
      rgba.insert(rgba.end(), {uint8_t(96 + x), uint8_t(96 + y), uint8_t(100 + (x ^ y) % 4), 255});
  return rgba;
}

}  // namespace fuzz
