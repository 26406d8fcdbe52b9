// Division of a 64-bit value by a 32-bit one. A 32-bit build has no instruction
// for a 64-bit division and calls a general routine for each; dividing by 32
// bits takes two of its own divisions, or one when the value is small. The
// reduction weighs every cut it considers with such quotients.
#pragma once
#include <cstdint>

namespace vuzazo {

// n / d, rounded down; d > 0.
inline uint64_t divideBy32(uint64_t n, uint32_t d) {
#if defined(__i386__) && defined(__GNUC__)
  uint32_t high = static_cast<uint32_t>(n >> 32);
  const uint32_t low = static_cast<uint32_t>(n);
  if (high == 0) return low / d;
  const uint32_t upper = high / d;
  high %= d;  // below d, so the quotient of high:low fits in 32 bits
  uint32_t lower = 0, rest = 0;
  __asm__("divl %4" : "=a"(lower), "=d"(rest) : "a"(low), "d"(high), "rm"(d));
  return static_cast<uint64_t>(upper) << 32 | lower;
#else
  return n / d;
#endif
}

}  // namespace vuzazo
