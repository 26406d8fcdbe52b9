// The flags word of the host's row callback, in both directions: 1 always, 4 on
// the first row of the transfer, 2 on the last.
#pragma once
#include <cstdint>

namespace vuzazo {

constexpr uint32_t kRowFlagAlways = 1;
constexpr uint32_t kRowFlagLast = 2;
constexpr uint32_t kRowFlagFirst = 4;

// The flags of transfer step `step` (0 first) of `steps`; a single step is both
// first and last.
constexpr uint32_t rowFlags(uint32_t step, uint32_t steps) {
  return kRowFlagAlways | (step == 0 ? kRowFlagFirst : 0) | (step == steps - 1 ? kRowFlagLast : 0);
}

}  // namespace vuzazo
