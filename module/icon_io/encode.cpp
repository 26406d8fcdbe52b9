// qvIcoFileWrite: saves the host's image as a one-image 32 x 32 icon. The walk
// (the record, the headers, the palette, each row fetched, sampled, packed and
// written before the next is asked for, the mask, the record's update) is the
// core's; this file gives it the file, the record's memory, the palette handle,
// the working blocks and the host's callback.
#include <windows.h>

#include "core/ico/encoding_walk.h"
#include "module/icon_io/file_source.h"
#include "module/frame/exports.h"
#include "module/frame/global_block.h"
#include "module/frame/report.h"

namespace vuzazo {
namespace {

class Win32Encoding final : public EncodingPlatform {
 public:
  Win32Encoding(HFILE file, HGLOBAL record, LONG context, RowGetProc rowProc)
      : file_(file), record_(record), context_(context), rowProc_(rowProc) {}

  uint8_t* lockRecord() override { return recordLock_.lock(record_); }
  uint32_t recordSize() override { return static_cast<uint32_t>(GlobalSize(record_)); }
  // The host's block keeps its handle unless the resize moves it.
  uint8_t* resizeRecord(uint32_t size) override {
    recordLock_.unlock();
    HGLOBAL resized = GlobalReAlloc(record_, size, GMEM_MOVEABLE);
    if (!resized) return nullptr;
    record_ = resized;
    return recordLock_.lock(record_);
  }
  void unlockRecord() override { recordLock_.unlock(); }

  bool write(const uint8_t* bytes, uint32_t count) override {
    return _lwrite(file_, reinterpret_cast<LPCCH>(bytes), count) == count;
  }
  bool seek(uint32_t offset) override { return seekFile(file_, offset); }

  // Both blocks are asked for, then both locked, before either is looked at.
  bool openPaletteBlocks(uint32_t tableSize, uint32_t entriesSize, uint8_t** table, uint8_t** entries) override {
    table_.allocate(kMovableZeroed, tableSize);
    entries_.allocate(kMovableZeroed, entriesSize);
    if (!table_ || !entries_) return false;
    *table = tableLock_.lock(table_.get());
    *entries = entriesLock_.lock(entries_.get());
    return *table && *entries;
  }
  uint32_t paletteEntries(uint32_t palette, uint32_t count, uint8_t* entries) override {
    return GetPaletteEntries(reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(palette)), 0, count,
                             reinterpret_cast<PALETTEENTRY*>(entries));
  }
  // Both locks undone, then both blocks freed, last taken first.
  void closePaletteBlocks() override {
    entriesLock_.unlock();
    tableLock_.unlock();
    entries_.reset();
    table_.reset();
  }

  bool allocateRowBuffer(uint32_t size) override { return rowBlock_.allocate(kMovableZeroed, size); }
  uint8_t* lockRowBuffer() override { return rowLock_.lock(rowBlock_.get()); }
  void releaseRowBuffer() override {
    rowLock_.unlock();
    rowBlock_.reset();
  }

  intptr_t fetchRow(uint32_t rowNumber, uint32_t width, uint32_t flags) override {
    return rowProc_(context_, 0, static_cast<LONG>(rowNumber), static_cast<LONG>(width), 1, static_cast<LONG>(flags),
                    -1, 7);
  }

  void report(Failure failure) override { ReportError(failure); }

 private:
  HFILE file_;
  HGLOBAL record_;
  LONG context_;
  RowGetProc rowProc_;
  // Each lock after its block, so that it is undone first.
  BlockLock recordLock_;
  GlobalBlock table_;
  GlobalBlock entries_;
  BlockLock tableLock_;
  BlockLock entriesLock_;
  GlobalBlock rowBlock_;
  BlockLock rowLock_;
};

}  // namespace
}  // namespace vuzazo

using namespace vuzazo;

LONG WINAPI qvIcoFileWrite(HFILE file, HGLOBAL record, LONG context, RowGetProc rowProc) {
  Win32Encoding platform(file, record, context, rowProc);
  return encodeIcon(platform);
}
