// The arithmetic behind the Properties dialog's fields: resolution in the user's
// unit, the image's size in memory, the choice between bytes and kilobytes, and
// the text for each data type. The glue loads and formats the texts.
#pragma once
#include <cstdint>

namespace vuzazo {

// Resolution as shown, from a record's resolution in pixels per inch times 10000:
// rounded to whole pixels per centimetre or per inch, halves upward, in signed
// 32-bit arithmetic that wraps; the low 16 bits of the quotient are the figure.
uint16_t resolutionFigure(int32_t resolution, bool centimetres);

// Bytes of the image in memory: ((bitsPerPixel x width) / 8) x height in signed
// 32-bit arithmetic that wraps, the division truncating toward zero.
int32_t imageByteSize(int32_t bitsPerPixel, uint32_t width, uint32_t height);

// Sizes up to 99 KB (101376 bytes) are shown in bytes, larger ones in kilobytes
// rounded to the nearest. A size is a 32-bit word read as unsigned, so a record
// whose size field holds a negative value still shows a definite figure.
constexpr uint32_t kLargestSizeInBytes = 99 * 1024;
struct SizeFigure {
  bool kilobytes;
  uint32_t figure;
};
SizeFigure sizeFigure(uint32_t bytes);

// The string id naming a data type (black and white, 16 colours, 256 colours),
// or 0 for a code the module never produces: its field stays empty.
unsigned dataTypeTextId(int32_t dataType);

}  // namespace vuzazo
