#include "core/dialogs/chooser_image.h"

#include <cstring>

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/dialogs/chooser_true_colour.h"
#include "core/ico/row_convert.h"

namespace vuzazo {
namespace {

constexpr uint32_t kWhiteDibPixelBytes = kTrueColourDibBits / 8;
constexpr uint8_t kWhiteQuad[kRgbQuadSize] = {255, 255, 255, 0};

}  // namespace

IconBlockPlan planIconBlock(const DirectoryEntry& entry, const uint8_t (&header)[kBitmapHeaderSize]) {
  IconBlockPlan plan{};
  const BlockStart block = blockStart(header, entry.colorCount);
  const BitmapHeader& bh = block.header;
  plan.depth = block.depth;
  // The stored bytes: an entry of size 0 (256) has no place here.
  plan.width = entry.storedWidth;
  plan.height = entry.storedHeight;
  if (block.kind != BlockKind::Bitmap || plan.depth == IcoDepth::Unsupported || plan.width == 0 || plan.height == 0)
    return plan;

  plan.colorRow = colorRowSize(plan.depth, plan.width);
  plan.maskRow = rowSize1(plan.width);
  plan.tableEntries = colorTableEntries(plan.depth);
  plan.storedEntries = storedTableEntries(plan.depth, bh.clrUsed);
  // W and H are single bytes, so none of this comes near overflowing; it goes
  // through the checked helpers all the same, so that no later change of where W
  // and H come from can make a short block look long.
  uint32_t table = 0;
  uint32_t bitmapRows = 0;
  uint32_t bothRows = 0;
  if (!checkedMul(plan.tableEntries, kRgbQuadSize, &table) ||
      !checkedAdd(kBitmapHeaderSize, table, &plan.bitmapOffset) ||
      !checkedMul(plan.height, plan.colorRow, &bitmapRows) ||
      !checkedAdd(plan.bitmapOffset, bitmapRows, &plan.maskOffset) || !checkedMul(bitmapRows, 2, &bothRows) ||
      !checkedAdd(plan.bitmapOffset, bothRows, &plan.blockLength))
    return plan;
  uint32_t whiteBits = 0;
  if (!checkedMul(plan.width, kWhiteDibPixelBytes, &plan.whiteRow)) return plan;
  plan.whiteRow = (plan.whiteRow + 3) & ~3u;
  if (!checkedMul(plan.whiteRow, plan.height, &whiteBits) ||
      !checkedAdd(kBitmapHeaderSize, whiteBits, &plan.whiteLength))
    return plan;
  plan.drawable = true;
  return plan;
}

bool prepareIconBlock(const IconBlockPlan& plan, uint8_t* block, size_t size) {
  if (!plan.drawable || size < plan.blockLength) return false;
  // The mask's H rows of S1 bytes lie inside the second half of the block, since
  // S1 is never larger than S: every access below stays inside blockLength.
  const uint32_t w = plan.width;
  const uint32_t h = plan.height;
  storeU32(block + kBiWidth, w);
  storeU32(block + kBiHeight, 2 * h);
  storeU16(block + kBiPlanes, 1);
  storeU16(block + kBiBitCount, static_cast<uint16_t>(bitsPerPixel(plan.depth)));
  storeU32(block + kBiCompression, 0);
  storeU32(block + kBiClrUsed, 0);

  uint8_t* bitmap = block + plan.bitmapOffset;
  const uint8_t* mask = block + plan.maskOffset;
  switch (plan.depth) {
    case IcoDepth::Bits8: {
      const uint8_t white = chooserWhiteIndex(block + kBitmapHeaderSize, plan.tableEntries);
      for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = bitmap + y * plan.colorRow;
        const uint8_t* m = mask + y * plan.maskRow;
        for (uint32_t j = 0; j < plan.colorRow; ++j)
          if (maskBit(m, plan.maskRow, j)) row[j] = white;
      }
      break;
    }
    case IcoDepth::Bits4: {
      const uint8_t white = chooserWhiteIndex(block + kBitmapHeaderSize, plan.tableEntries);
      for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = bitmap + y * plan.colorRow;
        const uint8_t* m = mask + y * plan.maskRow;
        // Padding nibbles are masked too; they are never drawn.
        for (uint32_t j = 0; j < 2 * plan.colorRow; ++j) {
          if (!maskBit(m, plan.maskRow, j)) continue;
          uint8_t& b = row[j / 2];
          b = (j % 2) ? static_cast<uint8_t>((b & 0xf0) | white) : static_cast<uint8_t>((b & 0x0f) | (white << 4));
        }
      }
      break;
    }
    case IcoDepth::Bits1:
      for (uint32_t i = 0; i < h * plan.maskRow; ++i) bitmap[i] |= mask[i];
      break;
    case IcoDepth::Unsupported:
      return false;
  }
  return true;
}

bool drawsOverWhite(const IconBlockPlan& plan, const uint8_t* block, size_t size) {
  if (!plan.drawable || size < plan.blockLength || (plan.depth != IcoDepth::Bits4 && plan.depth != IcoDepth::Bits8))
    return false;
  if (holdsWhite(block + kBitmapHeaderSize, plan.storedEntries)) return false;
  // Only the W pixels of a row count: a mask bit over row padding draws nothing.
  for (uint32_t y = 0; y < plan.height; ++y) {
    const uint8_t* m = block + plan.maskOffset + y * plan.maskRow;
    for (uint32_t x = 0; x < plan.width; ++x)
      if (maskBit(m, plan.maskRow, x)) return true;
  }
  return false;
}

bool writeOverWhiteDib(const IconBlockPlan& plan, const uint8_t* block, size_t size, uint8_t* dib, size_t dibSize) {
  if (!plan.drawable || size < plan.blockLength || dibSize < plan.whiteLength ||
      (plan.depth != IcoDepth::Bits4 && plan.depth != IcoDepth::Bits8))
    return false;
  // Bottom-up, as the icon stores its rows: row y of the block is row y drawn.
  writeDib24Header(dib, plan.width, plan.height, plan.whiteRow);

  // The block holds all N entries, those past the stored ones zero: an index
  // past the file's table reads black.
  const uint8_t* table = block + kBitmapHeaderSize;
  const uint32_t bits = bitsPerPixel(plan.depth);
  uint8_t* rows = dib + kBitmapHeaderSize;
  for (uint32_t y = 0; y < plan.height; ++y) {
    const uint8_t* from = block + plan.bitmapOffset + y * plan.colorRow;
    const uint8_t* m = block + plan.maskOffset + y * plan.maskRow;
    uint8_t* to = rows + y * plan.whiteRow;
    for (uint32_t x = 0; x < plan.width; ++x, to += kWhiteDibPixelBytes) {
      const uint8_t* q = maskBit(m, plan.maskRow, x) ? kWhiteQuad : table + packedIndex(from, x, bits) * kRgbQuadSize;
      to[0] = q[0];
      to[1] = q[1];
      to[2] = q[2];
    }
    // The row's padding: up to 3 bytes, already within the row.
    for (uint32_t k = kWhiteDibPixelBytes * plan.width; k < plan.whiteRow; ++k, ++to) *to = 0;
  }
  return true;
}

}  // namespace vuzazo
