// Size arithmetic that cannot wrap: every product or sum that sizes a buffer or an
// offset goes through these, and a result that does not fit is refused.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

inline bool checkedMul(uint32_t a, uint32_t b, uint32_t* out) {
  const uint64_t r = static_cast<uint64_t>(a) * b;
  if (r > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(r);
  return true;
}

inline bool checkedAdd(uint32_t a, uint32_t b, uint32_t* out) {
  if (a > UINT32_MAX - b) return false;
  *out = a + b;
  return true;
}

// The same for sizes of memory in this process (32 bits in the module).
inline bool checkedMulSize(size_t a, size_t b, size_t* out) {
  if (a != 0 && b > SIZE_MAX / a) return false;
  *out = a * b;
  return true;
}

inline bool checkedAddSize(size_t a, size_t b, size_t* out) {
  if (a > SIZE_MAX - b) return false;
  *out = a + b;
  return true;
}

}  // namespace vuzazo
