// Small edits of a file's bytes for tests that break a valid file in one place:
// its first n bytes, the file without its last n bytes, and a little-endian value
// written over the bytes at an offset. Each takes the bytes by value and returns
// the edited copy, so cases can nest them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixtures {

// The first n bytes.
inline std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

// Without its last n bytes.
inline std::vector<uint8_t> cutBy(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

// value, little-endian, over the `width` bytes at `at`.
inline std::vector<uint8_t> poke(std::vector<uint8_t> bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
  return bytes;
}

}  // namespace fixtures
