// Uncompressed indexed BMP files, read and written by icohost: the form in which a
// decoded icon leaves the host and a picture to save enters it. Platform-free.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vuzazo::icohost {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// A picture of colour indexes, one byte per pixel, top row first.
struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Rgb> palette;
  std::vector<uint8_t> indexes;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;

  uint8_t at(uint32_t x, uint32_t y) const { return indexes[static_cast<size_t>(y) * width + x]; }
};

// A BMP as read: the picture and the depth it was stored with.
struct BmpPicture {
  IndexedImage image;
  uint16_t bitCount = 0;
};

// A BMP that cannot be read, or is not the kind asked for; the text says what is
// wrong (the caller adds the file's name).
struct BmpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Row size of a stored BMP row: whole 32-bit words.
uint64_t bmpRowSize(uint64_t width, unsigned bitCount);

// The whole file: BITMAPFILEHEADER, BITMAPINFOHEADER (bottom-up, BI_RGB), the
// palette as its colour table, and the rows. bitCount is 1, 4 or 8; every index
// must be below 2^bitCount.
std::vector<uint8_t> encodeBmp(const IndexedImage& image, unsigned bitCount);

// Reads an uncompressed BMP of 1, 4 or 8 bits per pixel (bottom-up or top-down,
// any info header of 40 bytes or more). Anything else throws BmpError naming it.
BmpPicture decodeBmp(const std::vector<uint8_t>& bytes);

}  // namespace vuzazo::icohost
