// One true-colour picture in memory: 8 bits per channel, red, green, blue, alpha,
// rows top first, width * 4 bytes a row, in memory the caller owns.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

// Larger images are passed over: they bound the memory one image may take.
constexpr uint32_t kMaxTrueColourSide = 1024;

constexpr size_t kRgbaSize = 4;

struct PictureView {
  uint8_t* rgba = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace vuzazo
