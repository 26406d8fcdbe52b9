// qvIcoFileRead: image decoding. Reads the chosen image's whole mask, then each
// stored row, bottom row first; converts every row to the host's form inside one
// block, paints transparent pixels white and hands the row over with its number
// counted from the top. Geometry, data type, offsets and the white index come from
// the record that inspection filled.
#include <windows.h>

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/ico/row_convert.h"
#include "ico/file_access.h"
#include "plugin/exports.h"
#include "plugin/global_block.h"
#include "core/host/image_file_info.h"
#include "plugin/module_state.h"
#include "plugin/report.h"
#include "plugin/row_transfer.h"
#include "resources/resource_ids.h"

using namespace vuzazo;

namespace {

// Decodes every row; 1 when all were delivered, 0 after a reported failure, or
// the callback's own result of 0 or less.
LONG decodeRows(HFILE file, const uint8_t* record, LONG context, RowPutProc rowProc) {
  const int32_t dataType = loadI32(record + info::kDataType);
  const uint32_t width = loadU32(record + info::kWidth);
  const uint32_t height = loadU32(record + info::kHeight);
  const uint32_t pixelOffset = loadU32(record + info::kPixelOffset);
  const uint8_t white = record[info::kWhiteIndex];

  // The record is the host's, so its size may be anything: a block that cannot be
  // sized in 32 bits is as short of memory as one that cannot be allocated.
  DecodeLayout layout;
  if (!planDecode(dataType, width, height, &layout)) {
    ReportError(Failure::RowBlockNotAllocated);
    return 0;
  }
  // A block of no bytes cannot be locked; an image without rows or width still
  // gets one byte so that it decodes as the empty image it is.
  GlobalBlock block(GMEM_MOVEABLE | GMEM_ZEROINIT, layout.blockSize ? layout.blockSize : 1);
  if (!block) {
    ReportError(Failure::RowBlockNotAllocated);
    return 0;
  }
  BlockLock locked(block.get());
  if (!locked) {
    ReportError(Failure::RowBlockNotLocked);
    return 0;
  }
  uint8_t* area = locked.bytes();
  uint8_t* mask = area + layout.rowArea;

  // The whole mask at once, from just after the colour bitmap.
  uint32_t maskOffset = 0;
  if (!checkedAdd(pixelOffset, layout.bitmapBytes, &maskOffset) ||
      !readAt(file, maskOffset, mask, layout.maskBytes)) {
    ReportError(Failure::MaskShort);
    return 0;
  }

  // Then the colour rows in file order, each with one read.
  if (!seekTo(file, pixelOffset) && height != 0) {
    ReportError(Failure::RowShort);
    return 0;
  }
  for (uint32_t l = 0; l < height; ++l) {
    if (!readExactly(file, area + layout.unpackArea, layout.colourRow)) {
      ReportError(Failure::RowShort);
      return 0;
    }
    convertRow(layout, area, mask + l * layout.maskRow, white);
    LONG flags = kRowFlagAlways;
    if (l == 0) flags |= kRowFlagFirst;
    if (l == height - 1) flags |= kRowFlagLast;
    rowPointerCell = area;
    const LONG result = rowProc(context, 0, static_cast<LONG>(height - 1 - l), static_cast<LONG>(width), 1,
                                rowPointerCellAddress, flags, -1, 7);
    if (result <= 0) return result;
  }
  return 1;
}

}  // namespace

LONG WINAPI qvIcoFileRead(HFILE file, LONG, HGLOBAL fileInfo, LONG context, RowPutProc rowProc, LONG) {
  BlockLock record(fileInfo);
  // A record that cannot be locked cannot be told from one of another kind.
  if (!record || loadU32(record.bytes() + info::kTagOffset) != info::kTag) {
    ReportError(Failure::RecordTagWrong);
    return 0;
  }
  const LONG result = decodeRows(file, record.bytes(), context, rowProc);
  // A failed decoding leaves no palette behind.
  if (result <= 0) {
    uint8_t* palette = record.bytes() + info::kPalette;
    if (const uint32_t handle = loadU32(palette)) {
      DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(handle)));
      storeU32(palette, 0);
    }
  }
  return result;
}
