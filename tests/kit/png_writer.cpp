/*
 * Turns a recipe into a complete PNG file in memory. writePng lays down the signature and the
 * chunks in file order; for the image data it has pngScanlines pack each row to the bit depth,
 * filter it and put its filter byte in front, then deflates the result and cuts it into IDAT
 * chunks. The functions share no state and return new vectors, so the smaller ones also serve for
 * building files by hand. Recipe values are not checked: samples must hold width * height *
 * channels entries, or packRow reads past its end.
 */
#include "tests/kit/png_writer.h"

#include <zlib.h>

#include <cstdlib>

namespace fixtures {

namespace {

struct PassStep {
  uint32_t xStart, yStart, xStep, yStep;
};

const PassStep kPlain[1] = {{0, 0, 1, 1}};
// In stream order: each pass is filtered as a small image of its own, so reordering these would
// change the file's meaning.
const PassStep kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

void putU32be(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Packs one row of a pass: samples most significant bits first, 16-bit big-endian.
std::vector<uint8_t> packRow(const PngRecipe& r, const PassStep& pass, uint32_t y, uint32_t passWidth) {
  const uint32_t channels = pngSamplesPerPixel(r.colourType);
  const size_t bits = static_cast<size_t>(passWidth) * channels * r.bitDepth;
  // Rounded up to whole bytes: 5 grey pixels at depth 2 are 10 bits, so 2 bytes. The zero fill
  // matters because samples under 8 bits are ORed in, and it leaves the padding bits zero.
  std::vector<uint8_t> row((bits + 7) / 8, 0);
  size_t bit = 0;
  for (uint32_t i = 0; i < passWidth; ++i) {
    const uint32_t x = pass.xStart + i * pass.xStep;
    for (uint32_t c = 0; c < channels; ++c) {
      const uint16_t v = r.samples[(static_cast<size_t>(y) * r.width + x) * channels + c];
      if (r.bitDepth == 16) {
        row[bit / 8] = static_cast<uint8_t>(v >> 8);
        row[bit / 8 + 1] = static_cast<uint8_t>(v);
      } else if (r.bitDepth == 8) {
        row[bit / 8] = static_cast<uint8_t>(v);
      } else {
        const uint32_t mask = (1u << r.bitDepth) - 1;
        // The first sample takes the highest bits: at depth 2 the third has bit 4, so it shifts by
        // 8 - 2 - 4 = 2. The mask keeps an oversized sample out of its neighbours.
        row[bit / 8] |= static_cast<uint8_t>((v & mask) << (8 - r.bitDepth - bit % 8));
      }
      bit += r.bitDepth;
    }
  }
  return row;
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b; the reader must break them
// alike. For 10, 20, 12 the estimate is 18, the distances 8, 2 and 6, so b wins.
uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Predicts from unfiltered bytes, with neighbours outside the pass counting as 0. A filter number
// above 4 leaves the bytes as they are.
std::vector<uint8_t> filterRow(uint8_t filter, const std::vector<uint8_t>& row, const std::vector<uint8_t>& above,
                               size_t stride) {
  std::vector<uint8_t> out(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= stride ? row[i - stride] : 0;
    const int b = above.empty() ? 0 : above[i];
    const int c = i >= stride && !above.empty() ? above[i - stride] : 0;
    int predictor = 0;
    switch (filter) {
      case 1:
        predictor = a;
        break;
      case 2:
        predictor = b;
        break;
      case 3:
        predictor = (a + b) / 2;
        break;
      case 4:
        predictor = paeth(a, b, c);
        break;
      default:
        break;
    }
    // Wraps modulo 256: 3 less a predictor of 5 is stored as 254, and adding 5 back gives 3.
    out[i] = static_cast<uint8_t>(row[i] - predictor);
  }
  return out;
}

// Reads each byte as a signed difference, so 254 counts as 2.
uint64_t absoluteSum(const std::vector<uint8_t>& filtered) {
  uint64_t sum = 0;
  for (uint8_t v : filtered) sum += v < 128 ? v : 256 - v;
  return sum;
}

}  // namespace

uint32_t pngSamplesPerPixel(uint8_t colourType) {
  switch (colourType) {
    case kPngGreyType:
      return 1;
    case kPngRgbType:
      return 3;
    case kPngPaletteType:
      return 1;
    case kPngGreyAlphaType:
      return 2;
    case kPngRgbaType:
      return 4;
    default:
      return 0;
  }
}

PngRecipe pngRecipe(uint32_t width, uint32_t height, uint8_t colourType, uint8_t bitDepth) {
  PngRecipe r;
  r.width = width;
  r.height = height;
  r.colourType = colourType;
  r.bitDepth = bitDepth;
  r.samples.assign(static_cast<size_t>(width) * height * pngSamplesPerPixel(colourType), 0);
  return r;
}

std::vector<uint8_t> pngScanlines(const PngRecipe& r) {
  const uint32_t channels = pngSamplesPerPixel(r.colourType);
  // Bytes back to the same byte of the pixel on the left, at least 1 when pixels are smaller than
  // a byte; 16-bit RGBA gives 8.
  const size_t stride = channels * r.bitDepth < 8 ? 1 : channels * r.bitDepth / 8;
  const PassStep* passes = r.interlaced ? kAdam7 : kPlain;
  const uint32_t passCount = r.interlaced ? 7 : 1;
  std::vector<uint8_t> out;
  size_t scanline = 0;
  for (uint32_t p = 0; p < passCount; ++p) {
    const PassStep& pass = passes[p];
    // Columns this pass reaches, rounded up: from start 4 in steps of 8, width 5 gives 1 and width
    // 4 gives 0. The comparison keeps the unsigned subtraction from wrapping.
    const uint32_t w = r.width > pass.xStart ? (r.width - pass.xStart + pass.xStep - 1) / pass.xStep : 0;
    const uint32_t h = r.height > pass.yStart ? (r.height - pass.yStart + pass.yStep - 1) / pass.yStep : 0;
    // An empty pass writes no filter bytes and uses up no entry of the filter list.
    if (w == 0 || h == 0) continue;
    std::vector<uint8_t> above;
    for (uint32_t i = 0; i < h; ++i, ++scanline) {
      const std::vector<uint8_t> row = packRow(r, pass, pass.yStart + i * pass.yStep, w);
      uint8_t filter = 0;
      std::vector<uint8_t> filtered;
      if (!r.filters.empty()) {
        filter = r.filters[scanline % r.filters.size()];
        filtered = filterRow(filter, row, above, stride);
      } else {
        for (uint8_t f = 0; f <= 4; ++f) {
          std::vector<uint8_t> candidate = filterRow(f, row, above, stride);
          // Filter 0 sets the first mark; the strict comparison leaves ties with the lower number.
          if (f == 0 || absoluteSum(candidate) < absoluteSum(filtered)) {
            filter = f;
            filtered.swap(candidate);
          }
        }
      }
      out.push_back(filter);
      append(out, filtered);
      above = row;
    }
  }
  return out;
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes, int level) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  // compress2 replaces the worst-case size with the length actually written, hence the resize
  // after it.
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK) std::abort();
  out.resize(size);
  return out;
}

std::vector<uint8_t> pngSignature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

std::vector<uint8_t> pngChunk(const std::string& type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  putU32be(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  append(out, data);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // zlib's crc32 returns its starting value for a null pointer, which an empty vector may give,
  // and the type's checksum would be lost.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  putU32be(out, static_cast<uint32_t>(crc));
  return out;
}

std::vector<uint8_t> pngHeaderData(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                                   uint8_t interlace, uint8_t compression, uint8_t filter) {
  std::vector<uint8_t> data;
  putU32be(data, width);
  putU32be(data, height);
  data.push_back(bitDepth);
  data.push_back(colourType);
  data.push_back(compression);
  data.push_back(filter);
  data.push_back(interlace);
  return data;
}

std::vector<uint8_t> writePng(const PngRecipe& r) {
  std::vector<uint8_t> file = pngSignature();
  append(file, pngChunk("IHDR", pngHeaderData(r.width, r.height, r.bitDepth, r.colourType, r.interlaced ? 1 : 0)));
  if (!r.palette.empty()) append(file, pngChunk("PLTE", r.palette));
  if (!r.transparency.empty()) append(file, pngChunk("tRNS", r.transparency));
  for (const PngChunk& chunk : r.extraChunks) append(file, pngChunk(chunk.type, chunk.data));
  const std::vector<uint8_t> data = zlibCompress(pngScanlines(r), r.level);
  // A zero piece would never advance the loop, so it becomes the full length. Ten bytes in pieces
  // of 4 give chunks of 4, 4 and 2.
  const size_t piece = r.idatPiece == 0 ? data.size() : r.idatPiece;
  for (size_t at = 0; at < data.size(); at += piece) {
    const size_t n = data.size() - at < piece ? data.size() - at : piece;
    append(file, pngChunk("IDAT", std::vector<uint8_t>(data.begin() + at, data.begin() + at + n)));
  }
  append(file, pngChunk("IEND", {}));
  return file;
}

}  // namespace fixtures
