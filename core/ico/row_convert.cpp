#include "core/ico/row_convert.h"

#include "core/common/checked.h"
#include "core/ico/ico_layout.h"
#include "plugin/image_file_info.h"

namespace vuzazo {

RowKind rowKindFor(int32_t dataType) {
  if (dataType == info::DT_INDEXED256) return RowKind::Indexed256;
  if (dataType == info::DT_INDEXED16) return RowKind::Indexed16;
  return RowKind::BlackWhite;
}

bool planDecode(int32_t dataType, uint32_t width, uint32_t height, DecodeLayout* layout) {
  if (width > kMaxDecodeWidth) return false;
  DecodeLayout l;
  l.kind = rowKindFor(dataType);
  switch (l.kind) {
    case RowKind::Indexed256:
      l.colourRow = rowSize8Decoder(width);
      l.unpackArea = 0;
      break;
    case RowKind::Indexed16:
      l.colourRow = rowSize4Decoder(width);
      l.unpackArea = l.colourRow;
      break;
    case RowKind::BlackWhite:
      l.colourRow = rowSize1(width);
      l.unpackArea = 0;
      break;
  }
  l.maskRow = maskRowSize(width);
  if (!checkedAdd(l.unpackArea, l.colourRow, &l.rowArea)) return false;
  if (!checkedMul(height, l.colourRow, &l.bitmapBytes)) return false;
  if (!checkedMul(height, l.maskRow, &l.maskBytes)) return false;
  if (!checkedAdd(l.rowArea, l.maskBytes, &l.blockSize)) return false;
  *layout = l;
  return true;
}

void paintTransparent(uint8_t* row, uint32_t count, const uint8_t* maskRow, uint32_t maskBytes, uint8_t white) {
  for (uint32_t x = 0; x < count; ++x)
    if (maskBit(maskRow, maskBytes, x)) row[x] = white;
}

void unpackNibbles(uint8_t* area, uint32_t s) {
  for (uint32_t j = 0; j < s; ++j) {
    const uint8_t packed = area[s + j];
    area[2 * j] = static_cast<uint8_t>(packed >> 4);
    area[2 * j + 1] = static_cast<uint8_t>(packed & 0x0f);
  }
}

void orMask(uint8_t* row, uint32_t s, const uint8_t* maskRow, uint32_t maskBytes) {
  const uint32_t n = s < maskBytes ? s : maskBytes;
  for (uint32_t j = 0; j < n; ++j) row[j] = static_cast<uint8_t>(row[j] | maskRow[j]);
}

void convertRow(const DecodeLayout& layout, uint8_t* area, const uint8_t* maskRow, uint8_t white) {
  switch (layout.kind) {
    case RowKind::Indexed256:
      paintTransparent(area, layout.colourRow, maskRow, layout.maskRow, white);
      break;
    case RowKind::Indexed16:
      unpackNibbles(area, layout.colourRow);
      paintTransparent(area, 2 * layout.colourRow, maskRow, layout.maskRow, white);
      break;
    case RowKind::BlackWhite:
      orMask(area, layout.colourRow, maskRow, layout.maskRow);
      break;
  }
}

}  // namespace vuzazo
