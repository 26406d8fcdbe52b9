// Undoing the five PNG filters, in place, one pass of scanlines at a time. Each
// scanline is its filter byte and rowBytes bytes; the row above is the scanline
// before it in the same buffer (none for the first, which filters against zeros).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

constexpr uint8_t kPngFilterNone = 0;
constexpr uint8_t kPngFilterSub = 1;
constexpr uint8_t kPngFilterUp = 2;
constexpr uint8_t kPngFilterAverage = 3;
constexpr uint8_t kPngFilterPaeth = 4;

// stride is the distance in bytes to the corresponding byte of the pixel before
// (1 for pixels narrower than a byte). False when a scanline names a filter that
// does not exist.
bool unfilterPass(uint8_t* scanlines, size_t rowBytes, uint32_t rows, uint32_t stride);

}  // namespace vuzazo
