// qvIcoFileRead: image decoding. The walk through the image (the whole mask, then
// each stored row, bottom row first, converted inside one block) is the core's;
// this file gives it the file, the row block's memory and the host's callback,
// and leaves no palette behind when decoding fails.
#include <windows.h>

#include "core/common/bytes.h"
#include "core/interface/image_file_info.h"
#include "core/ico/decoding_walk.h"
#include "module/icon_io/file_source.h"
#include "module/frame/exports.h"
#include "module/frame/global_block.h"
#include "module/frame/module_state.h"
#include "module/frame/report.h"
#include "module/frame/row_transfer.h"

namespace vuzazo {
namespace {

class Win32Decoding final : public DecodingPlatform {
 public:
  Win32Decoding(LONG context, RowPutProc rowProc) : context_(context), rowProc_(rowProc) {}

  // A block of no bytes cannot be locked; an image without rows or width still
  // gets one byte so that it decodes as the empty image it is.
  bool allocateRowBlock(uint32_t size) override { return block_.allocate(kMovableZeroed, size ? size : 1); }
  // Unfilled: megabytes of zeros nothing reads.
  bool allocateWorkBlock(uint32_t size) override { return block_.allocate(GMEM_MOVEABLE, size ? size : 1); }
  uint8_t* lockRowBlock() override { return lock_.lock(block_.get()); }

  int32_t deliverRow(uint8_t* row, uint32_t rowNumber, uint32_t width, uint32_t flags) override {
    rowPointerCell = row;
    return rowProc_(context_, 0, static_cast<LONG>(rowNumber), static_cast<LONG>(width), 1, rowPointerCellAddress,
                    static_cast<LONG>(flags), -1, 7);
  }

  // A palette of fewer entries is not the one inspection made.
  bool readRecordPalette(uint32_t handle, uint8_t (*rgb)[3]) override {
    if (!handle) return false;
    PALETTEENTRY entries[256];
    if (GetPaletteEntries(reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(handle)), 0, 256, entries) != 256)
      return false;
    for (uint32_t i = 0; i < 256; ++i) {
      rgb[i][0] = entries[i].peRed;
      rgb[i][1] = entries[i].peGreen;
      rgb[i][2] = entries[i].peBlue;
    }
    return true;
  }

  void report(Failure failure) override { ReportError(failure); }

 private:
  LONG context_;
  RowPutProc rowProc_;
  GlobalBlock block_;
  BlockLock lock_;  // after the block, so that it is undone first
};

// The row block lives for the rows only: it is gone before the palette is looked at.
LONG decode(HFILE file, const uint8_t* record, LONG context, RowPutProc rowProc) {
  FileSource source(file);
  Win32Decoding platform(context, rowProc);
  return decodeRows(source, record, platform);
}

}  // namespace
}  // namespace vuzazo

using namespace vuzazo;

LONG WINAPI qvIcoFileRead(HFILE file, LONG, HGLOBAL fileInfo, LONG context, RowPutProc rowProc, LONG) {
  BlockLock record(fileInfo);
  // A record that cannot be locked cannot be told from one of another kind.
  if (!record || !recordTagged(record.bytes())) {
    ReportError(Failure::RecordTagWrong);
    return 0;
  }
  const LONG result = decode(file, record.bytes(), context, rowProc);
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
