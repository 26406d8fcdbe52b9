// Little-endian fields appended to a byte vector, for the builders that write
// icon files and bitmap blocks field by field. Header-only.
#pragma once
#include <cstdint>
#include <vector>

namespace fixtures {

inline void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace fixtures
