#include "core/dialogs/properties_values.h"

#include "core/interface/image_file_info.h"
#include "core/interface/string_ids.h"

namespace vuzazo {

namespace {
// Two's complement wrapping, as 32-bit signed arithmetic on the platform does,
// without the undefined behaviour of signed overflow in C++.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
int32_t wrapAdd(int32_t a, int32_t b) { return wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

constexpr int32_t kPerInch = 10000;
constexpr int32_t kPerCentimetre = 25400;  // 2.54 cm to the inch, times 10000
}  // namespace

uint16_t resolutionFigure(int32_t resolution, bool centimetres) {
  const int32_t divisor = centimetres ? kPerCentimetre : kPerInch;
  // Adding half the divisor rounds the truncating division: 3000000 gives 3012700 / 25400 = 118
  // per centimetre, or 3005000 / 10000 = 300 per inch.
  const int32_t quotient = wrapAdd(resolution, divisor / 2) / divisor;
  return static_cast<uint16_t>(static_cast<uint32_t>(quotient));
}

int32_t imageByteSize(int32_t bitsPerPixel, uint32_t width, uint32_t height) {
  // Rows are not padded here: 10 pixels of 1 bit count as 1 byte.
  const int32_t rowBytes = wrapMul(bitsPerPixel, wrap(width)) / 8;
  return wrapMul(rowBytes, wrap(height));
}

SizeFigure sizeFigure(uint32_t bytes) {
  if (bytes <= kLargestSizeInBytes) return {false, bytes};
  // The 64-bit sum keeps sizes near the 32-bit limit from wrapping when 512 is added.
  return {true, static_cast<uint32_t>((static_cast<uint64_t>(bytes) + 512) / 1024)};
}

unsigned dataTypeTextId(int32_t dataType) {
  switch (dataType) {
    case info::DT_BLACKWHITE:
      return IDS_DT_BLACKWHITE;
    case info::DT_INDEXED16:
      return IDS_DT_INDEXED16;
    case info::DT_INDEXED256:
      return IDS_DT_INDEXED256;
    default:
      return 0;
  }
}

}  // namespace vuzazo
