// The core's arithmetic that takes a path of its own on a 32-bit build, checked
// where that path runs: the module's own target.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/common/divide.h"

namespace {

TEST(I686Arithmetic, DivisionBy32BitsIsTheQuotient) {
  const uint64_t values[] = {0,
                             1,
                             31,
                             0xffffffffu,
                             0x100000000ull,
                             0x1ffffffffull,
                             0x12345678abcdefull,
                             (1ull << 58) - 1,
                             0xffffffffffffffffull};
  const uint32_t divisors[] = {1, 2, 3, 7, 255, 65536, 1u << 20, 0x7fffffffu, 0xfffffffeu, 0xffffffffu};
  for (uint64_t n : values)
    for (uint32_t d : divisors) {
      // The compiler's own 64-bit division, through a volatile so it is not folded.
      volatile uint64_t wide = d;
      EXPECT_EQ(vuzazo::divideBy32(n, d), n / wide) << n << " / " << d;
    }
  // Every high word below, at and above the divisor.
  for (uint32_t d : {5u, 1000u, 1u << 20})
    for (uint32_t high : {d - 1, d, d + 1, d * 2 + 1}) {
      const uint64_t n = static_cast<uint64_t>(high) << 32 | 0x89abcdefu;
      volatile uint64_t wide = d;
      EXPECT_EQ(vuzazo::divideBy32(n, d), n / wide) << n << " / " << d;
    }
}

}  // namespace
