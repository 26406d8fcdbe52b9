#include "core/image/dib_reader.h"

#include <cstddef>
#include <cstring>

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/common/whole_reads.h"
#include "core/image/bitmap_layout.h"

namespace vuzazo {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kMasksSize = 12;  // red, green, blue, right after the header

// One channel of a packed pixel: where its bits sit and how many there are.
struct Channel {
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t max = 0;  // 2^n - 1 for an n-bit channel
};

// Everything the header and masks say, beyond the plan.
struct Layout {
  DibPlan plan;
  Channel red, green, blue;
  uint32_t colourRow = 0;  // bytes a colour row takes, padded to 4
  uint32_t maskRow = 0;    // bytes a mask row takes, padded to 4
  uint32_t rowAt = 0;      // where the row lies in the work: after the colour table
};

// An indexed image's table in the work: every index a depth of 8 bits or fewer can hold.
constexpr uint32_t kIndexedTableEntries = 256;

bool indexedDepth(uint16_t bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }

bool rowBytes(uint32_t width, uint32_t bits, uint32_t* out) {
  // ((width * bits + 31) / 32) * 4, without letting the product wrap.
  uint32_t rowBits = 0;
  if (!checkedMul(width, bits, &rowBits) || !checkedAdd(rowBits, 31, &rowBits)) return false;
  *out = (rowBits / 32) * 4;
  return true;
}

// A mask describes a channel when its set bits are one unbroken run inside the
// pixel. Anything else cannot be turned into a value and back: the field is wrong,
// not of a kind we might read some day, so it is Corrupt.
bool makeChannel(uint32_t mask, uint32_t bitCount, Channel* out) {
  if (mask == 0) return false;
  if (bitCount < 32 && (mask >> bitCount) != 0) return false;
  uint32_t shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint32_t run = mask >> shift;
  if ((run & (run + 1)) != 0) return false;
  out->mask = mask;
  out->shift = shift;
  out->max = run;
  return true;
}

// v of an n-bit channel to 8 bits, rounded to nearest: v * 255 / (2^n - 1).
inline uint8_t scaleChannel(uint32_t pixel, const Channel& c) {
  const uint64_t v = (pixel & c.mask) >> c.shift;
  return static_cast<uint8_t>((v * 255 + c.max / 2) / c.max);
}

bool sameSide(const DibPlan& a, const DibPlan& b) {
  return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount && a.compression == b.compression &&
         a.tableEntries == b.tableEntries && a.workBytes == b.workBytes;
}

// Reads and checks the header (and masks) at offset, leaving the source at the
// first colour row.
ImageStatus readLayout(ByteSource& source, uint32_t offset, DibDepths depths, Layout* layout) {
  if (!source.seek(offset)) return ImageStatus::Truncated;
  uint8_t header[kBitmapHeaderSize];
  const uint32_t got = source.read(header, kBitmapHeaderSize);
  // Another kind of header is named as such even when its block is shorter than
  // ours would be.
  if (got >= 4 && loadU32(header + kBiSize) != kBitmapHeaderSize) return ImageStatus::Unsupported;
  if (got != kBitmapHeaderSize) return ImageStatus::Truncated;

  const int32_t width = loadI32(header + kBiWidth);
  const int32_t biHeight = loadI32(header + kBiHeight);
  const uint16_t bitCount = loadU16(header + kBiBitCount);
  const uint32_t compression = loadU32(header + kBiCompression);

  const bool indexed = depths == DibDepths::WithIndexed && compression == kBiRgb && indexedDepth(bitCount);
  const bool rgb = compression == kBiRgb && (bitCount == 16 || bitCount == 24 || bitCount == 32);
  const bool fields = compression == kBiBitfields && (bitCount == 16 || bitCount == 32);
  if (!indexed && !rgb && !fields) return ImageStatus::Unsupported;
  // A top-down icon is not something Windows draws from an icon file.
  if (biHeight < 0) return ImageStatus::Unsupported;
  const int32_t height = biHeight / 2;
  if (width < 1 || height < 1) return ImageStatus::Corrupt;
  if (static_cast<uint32_t>(width) > kMaxTrueColourSide || static_cast<uint32_t>(height) > kMaxTrueColourSide)
    return ImageStatus::TooLarge;

  DibPlan& plan = layout->plan;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.bitCount = bitCount;
  plan.compression = compression;
  if (!rowBytes(plan.width, bitCount, &layout->colourRow) || !rowBytes(plan.width, 1, &layout->maskRow))
    return ImageStatus::TooLarge;
  // One row at a time: a colour row is never narrower than a mask row at 16 bits
  // or more, but say so rather than rely on it (at 1 bit they are one size).
  const uint32_t row = layout->colourRow > layout->maskRow ? layout->colourRow : layout->maskRow;
  if (indexed) {
    // The colour table as the platform's bitmap reader takes it (biClrUsed may
    // shorten it), kept in the work as RGBA before the row.
    plan.tableEntries = bitmapTableEntries(bitCount, loadU32(header + kBiClrUsed));
    layout->rowAt = kIndexedTableEntries * static_cast<uint32_t>(kRgbaSize);
    plan.workBytes = layout->rowAt + row;
    return ImageStatus::Ok;
  }
  plan.workBytes = row;

  uint32_t red = 0, green = 0, blue = 0;
  if (fields) {
    uint8_t masks[kMasksSize];
    if (!readWhole(source, masks, kMasksSize)) return ImageStatus::Truncated;
    red = loadU32(masks);
    green = loadU32(masks + 4);
    blue = loadU32(masks + 8);
  } else if (bitCount == 16) {
    red = 0x7c00;  // 5-5-5; the top bit means nothing
    green = 0x03e0;
    blue = 0x001f;
  } else {
    red = 0x00ff0000;
    green = 0x0000ff00;
    blue = 0x000000ff;
  }
  if (!makeChannel(red, bitCount, &layout->red) || !makeChannel(green, bitCount, &layout->green) ||
      !makeChannel(blue, bitCount, &layout->blue))
    return ImageStatus::Corrupt;
  return ImageStatus::Ok;
}

// Reads the colour table that follows the header into the work as RGBA, all
// 2^bits entries, each opaque: those past the stored ones black, as the platform
// draws an index past a short table. The reserved byte of an entry means nothing.
// Kept out of decodeDib, as is the row below: inlined, the module grows for a
// path that few icons take.
__attribute__((noinline)) bool readTable(ByteSource& source, const Layout& layout, uint8_t* table) {
  const uint32_t n = layout.plan.tableEntries;
  if (!readWhole(source, table, n * static_cast<uint32_t>(kRgbQuadSize))) return false;
  for (uint32_t i = 0; i < kIndexedTableEntries; ++i) {
    uint8_t* e = table + i * kRgbaSize;
    const uint8_t blue = i < n ? e[0] : 0;
    e[0] = i < n ? e[2] : 0;
    e[1] = i < n ? e[1] : 0;
    e[2] = blue;
    e[3] = 255;
  }
  return true;
}

// One stored row of 1, 4 or 8 bits a pixel to RGBA through the whole table.
__attribute__((noinline)) void convertIndexedRow(const Layout& layout, const uint8_t* table, const uint8_t* row,
                                                 uint8_t* out) {
  const uint32_t bits = layout.plan.bitCount;
  for (uint32_t x = 0; x < layout.plan.width; ++x, out += kRgbaSize)
    std::memcpy(out, table + packedIndex(row, x, bits) * kRgbaSize, kRgbaSize);
}

// One stored row to RGBA. Returns whether any alpha byte was nonzero (32-bit
// BI_RGB only); every other kind is written opaque for the mask to cut.
bool convertTrueColourRow(const Layout& layout, const uint8_t* row, uint8_t* out) {
  const DibPlan& plan = layout.plan;
  const uint32_t width = plan.width;
  bool anyAlpha = false;
  if (plan.compression == kBiRgb && plan.bitCount == 24) {
    for (uint32_t x = 0; x < width; ++x, row += 3, out += kRgbaSize) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
      out[3] = 255;
    }
  } else if (plan.compression == kBiRgb && plan.bitCount == 32) {
    for (uint32_t x = 0; x < width; ++x, row += 4, out += kRgbaSize) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
      out[3] = row[3];
      anyAlpha |= row[3] != 0;
    }
  } else {
    const uint32_t step = plan.bitCount / 8;
    for (uint32_t x = 0; x < width; ++x, row += step, out += kRgbaSize) {
      const uint32_t pixel = step == 2 ? loadU16(row) : loadU32(row);
      out[0] = scaleChannel(pixel, layout.red);
      out[1] = scaleChannel(pixel, layout.green);
      out[2] = scaleChannel(pixel, layout.blue);
      out[3] = 255;
    }
  }
  return anyAlpha;
}

}  // namespace

ImageStatus probeDib(ByteSource& source, uint32_t offset, DibPlan* plan, DibDepths depths) {
  Layout layout;
  const ImageStatus status = readLayout(source, offset, depths, &layout);
  if (status == ImageStatus::Ok) *plan = layout.plan;
  return status;
}

ImageStatus decodeDib(ByteSource& source, uint32_t offset, const DibPlan& plan, uint8_t* work, uint32_t workBytes,
                      PictureView picture) {
  // Memory first: nothing is read into too little of it. A picture of another
  // size than the plan's is memory that was not asked for, too.
  if (work == nullptr || workBytes < plan.workBytes) return ImageStatus::NoMemory;
  if (picture.rgba == nullptr || picture.width != plan.width || picture.height != plan.height)
    return ImageStatus::NoMemory;

  Layout layout;
  const ImageStatus status = readLayout(source, offset, DibDepths::WithIndexed, &layout);
  if (status != ImageStatus::Ok) return status;
  // The bytes changed since the probe, or the plan is not theirs.
  if (!sameSide(layout.plan, plan)) return ImageStatus::Corrupt;

  const uint32_t width = plan.width;
  const uint32_t height = plan.height;
  const size_t pictureRow = static_cast<size_t>(width) * kRgbaSize;
  const bool indexed = indexedDepth(plan.bitCount);
  if (indexed && !readTable(source, layout, work)) return ImageStatus::Truncated;
  uint8_t* row = work + layout.rowAt;

  // Rows are stored bottom first; the picture holds the top row first.
  bool anyAlpha = false;
  for (uint32_t r = 0; r < height; ++r) {
    if (!readWhole(source, row, layout.colourRow)) return ImageStatus::Truncated;
    uint8_t* out = picture.rgba + (height - 1 - r) * pictureRow;
    if (indexed)
      convertIndexedRow(layout, work, row, out);
    else
      anyAlpha |= convertTrueColourRow(layout, row, out);
  }

  // Windows draws a 32-bit icon by its alpha bytes when it has any, and by the AND
  // mask otherwise; every other kind by the mask. The mask is read only then, so an
  // image with alpha whose mask is missing is still whole.
  const bool alphaFromBytes = plan.compression == kBiRgb && plan.bitCount == 32 && anyAlpha;
  if (alphaFromBytes) return ImageStatus::Ok;

  for (uint32_t r = 0; r < height; ++r) {
    if (!readWhole(source, row, layout.maskRow)) return ImageStatus::Truncated;
    uint8_t* out = picture.rgba + (height - 1 - r) * pictureRow;
    for (uint32_t x = 0; x < width; ++x, out += kRgbaSize) {
      const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
      out[3] = transparent ? 0 : 255;
    }
  }
  return ImageStatus::Ok;
}

}  // namespace vuzazo
