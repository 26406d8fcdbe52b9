#include "tools/icohost/bmp.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/common/bytes.h"

namespace vuzazo::icohost {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
// Dimensions beyond this are refused before anything is sized from them.
constexpr int64_t kMaxDimension = 1 << 16;

// Low byte first whatever the host's byte order, as BMP requires: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Arguments arrive widened to long long, so each placeholder in fmt must be %lld. Text beyond 199
// characters is cut off.
std::string format(const char* fmt, long long a, long long b = 0, long long c = 0) {
  char text[200];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

}  // namespace

// Rows are padded to a multiple of four bytes: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32 = 1
// unit, so 4 bytes. The 64-bit arithmetic keeps a 32-bit width from overflowing.
uint64_t bmpRowSize(uint64_t width, unsigned bitCount) { return ((width * bitCount + 31) / 32) * 4; }

std::vector<uint8_t> encodeBmp(const IndexedImage& image, unsigned bitCount) {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8)
    throw BmpError(format("cannot write %lld bits per pixel", bitCount));
  const size_t colours = image.palette.size();
  if (colours > (1u << bitCount))
    throw BmpError(format("a palette of %lld colours does not fit %lld bits", colours, bitCount));
  const uint64_t rowSize = bmpRowSize(image.width, bitCount);
  const uint64_t pixelBytes = rowSize * image.height;
  const uint64_t offBits = kFileHeaderSize + kInfoHeaderSize + 4 * colours;
  if (offBits + pixelBytes > std::numeric_limits<uint32_t>::max()) throw BmpError("picture too large for a BMP");
  if (image.indexes.size() != static_cast<size_t>(image.width) * image.height)
    throw BmpError("picture has the wrong pixel count");

  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(offBits + pixelBytes));
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<uint32_t>(offBits + pixelBytes));
  put32(out, 0);
  put32(out, static_cast<uint32_t>(offBits));
  put32(out, kInfoHeaderSize);
  put32(out, image.width);
  put32(out, image.height);  // positive: bottom row first
  put16(out, 1);
  put16(out, static_cast<uint16_t>(bitCount));
  put32(out, kBiRgb);
  put32(out, static_cast<uint32_t>(pixelBytes));
  put32(out, static_cast<uint32_t>(image.xPelsPerMeter));
  put32(out, static_cast<uint32_t>(image.yPelsPerMeter));
  put32(out, static_cast<uint32_t>(colours));
  put32(out, 0);
  for (const Rgb& c : image.palette) {
    out.push_back(c.blue);
    out.push_back(c.green);
    out.push_back(c.red);
    out.push_back(0);
  }
  std::vector<uint8_t> row(static_cast<size_t>(rowSize));
  for (uint32_t r = 0; r < image.height; ++r) {
    const uint32_t y = image.height - 1 - r;
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t v = image.at(x, y);
      if (v >= (1u << bitCount)) throw BmpError(format("index %lld at (%lld, %lld) does not fit the depth", v, x, y));
      switch (bitCount) {
        case 1:
          if (v) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<uint8_t>((x % 2) ? v : (v << 4));
          break;
        default:
          row[x] = v;
          break;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

BmpPicture decodeBmp(const std::vector<uint8_t>& bytes) {
  vuzazo::ByteReader in(bytes.data(), bytes.size());
  uint16_t magic = 0;
  if (!in.u16le(0, &magic) || magic != 0x4d42) throw BmpError("not a BMP file (it does not start with \"BM\")");
  uint32_t offBits = 0;
  uint32_t headerSize = 0;
  if (!in.u32le(10, &offBits) || !in.u32le(kFileHeaderSize, &headerSize))
    throw BmpError(format("BMP cut short at %lld bytes", bytes.size()));
  if (headerSize < kInfoHeaderSize)
    throw BmpError(format("BMP info header of %lld bytes; only headers of 40 bytes or more are read", headerSize));
  const uint8_t* h = in.at(kFileHeaderSize, kInfoHeaderSize);
  if (!h || !in.has(kFileHeaderSize, headerSize)) throw BmpError(format("BMP cut short at %lld bytes", bytes.size()));

  const int64_t width = vuzazo::loadI32(h + 4);
  const int64_t rawHeight = vuzazo::loadI32(h + 8);
  const uint16_t planes = vuzazo::loadU16(h + 12);
  const uint16_t bitCount = vuzazo::loadU16(h + 14);
  const uint32_t compression = vuzazo::loadU32(h + 16);
  const uint32_t clrUsed = vuzazo::loadU32(h + 32);

  if (bitCount != 1 && bitCount != 4 && bitCount != 8)
    throw BmpError(format("%lld bits per pixel, not an indexed BMP of 1, 4 or 8 bits per pixel", bitCount));
  if (compression != kBiRgb)
    throw BmpError(format("compressed BMP (compression %lld); only uncompressed BMPs are read", compression));
  if (planes != 1) throw BmpError(format("BMP with %lld planes", planes));
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
    throw BmpError(format("BMP of %lld x %lld pixels; sizes from 1 to 65536 are read", width, rawHeight));

  const uint32_t maxColours = 1u << bitCount;
  const uint32_t colours = clrUsed == 0 ? maxColours : clrUsed;
  if (colours > maxColours)
    throw BmpError(format("colour table of %lld entries for %lld bits per pixel", colours, bitCount));
  const size_t tableOffset = kFileHeaderSize + headerSize;
  const uint8_t* table = in.at(tableOffset, 4 * static_cast<size_t>(colours));
  if (!table) throw BmpError("BMP cut short inside its colour table");

  const uint64_t rowSize = bmpRowSize(static_cast<uint64_t>(width), bitCount);
  const uint64_t pixelBytes = rowSize * static_cast<uint64_t>(height);
  if (offBits > bytes.size() || pixelBytes > bytes.size() - offBits)
    throw BmpError(format("BMP cut short: %lld bytes of pixels needed from offset %lld", pixelBytes, offBits));

  BmpPicture picture;
  picture.bitCount = bitCount;
  IndexedImage& image = picture.image;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.xPelsPerMeter = vuzazo::loadI32(h + 24);
  image.yPelsPerMeter = vuzazo::loadI32(h + 28);
  for (uint32_t i = 0; i < colours; ++i) image.palette.push_back({table[4 * i + 2], table[4 * i + 1], table[4 * i]});
  image.indexes.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint32_t r = 0; r < image.height; ++r) {
    const uint8_t* row = bytes.data() + offBits + r * rowSize;
    const uint32_t y = topDown ? r : image.height - 1 - r;
    uint8_t* out = &image.indexes[static_cast<size_t>(y) * image.width];
    for (uint32_t x = 0; x < image.width; ++x) {
      switch (bitCount) {
        case 1:
          out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
          break;
        case 4:
          out[x] = (x % 2) ? (row[x / 2] & 0x0f) : (row[x / 2] >> 4);
          break;
        default:
          out[x] = row[x];
          break;
      }
    }
  }
  return picture;
}

}  // namespace vuzazo::icohost
