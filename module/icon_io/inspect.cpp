// qvIcoGetFileData: file inspection. The walk through the file (header, choice
// of image, bitmap header, record fields, colour table) is the core's; this file
// gives it the file, the record's memory, the display, the palettes and working
// memory, and hands the finished record to the host. Every failure is reported once, where the walk
// finds it; nothing stays allocated on a failure.
#include <windows.h>

#include "core/ico/inspection_walk.h"
#include "module/icon_io/file_source.h"
#include "module/frame/exports.h"
#include "module/frame/global_block.h"
#include "module/frame/host_library.h"
#include "module/frame/report.h"

namespace vuzazo {
namespace {

class Win32Inspection final : public InspectionPlatform {
 public:
  bool allocateRecord(uint32_t size) override {
    record_.allocate(kMovableZeroed, size);
    return static_cast<bool>(record_);
  }
  uint8_t* lockRecord() override { return recordLock_.lock(record_.get()); }

  // Without an information context the record keeps 0.
  bool displayResolution(int32_t* x, int32_t* y) override {
    HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return false;
    *x = GetDeviceCaps(display, LOGPIXELSX);
    *y = GetDeviceCaps(display, LOGPIXELSY);
    DeleteDC(display);
    return true;
  }

  uint32_t hostPalette() override { return handleBits(hostCreatePalette(2, 0)); }

  bool openColourTable(uint32_t rawSize, uint32_t logicalSize, uint8_t** raw, uint8_t** logical) override {
    if (!raw_.allocate(kMovableZeroed, rawSize)) return false;
    if (!(*raw = rawLock_.lock(raw_.get()))) return false;
    if (!logical_.allocate(kMovableZeroed, logicalSize)) return false;
    *logical = logicalLock_.lock(logical_.get());
    return *logical != nullptr;
  }
  // The block holds a LOGPALETTE laid out byte by byte by the walk.
  uint32_t createPalette(const uint8_t* logical) override {
    return handleBits(CreatePalette(reinterpret_cast<const LOGPALETTE*>(logical)));
  }
  // Released the way they were taken, last first.
  void closeColourTable() override {
    logicalLock_.unlock();
    logical_.reset();
    rawLock_.unlock();
    raw_.reset();
  }

  // One true-colour attempt's working memory, or the rows and mask of an image
  // whose table has no white, given back after each use. Unfilled: the walk
  // writes every byte it reads, and zeroing megabytes is time.
  uint8_t* takeWork(uint32_t size) override {
    if (!work_.allocate(GMEM_MOVEABLE, size)) return nullptr;
    return workLock_.lock(work_.get());
  }
  void releaseWork() override {
    workLock_.unlock();
    work_.reset();
  }
  // The reduced palette's LOGPALETTE, in the block the colour table's would use.
  uint8_t* openPaletteBlock(uint32_t size) override {
    if (!logical_.allocate(kMovableZeroed, size)) return nullptr;
    return logicalLock_.lock(logical_.get());
  }
  void closePaletteBlock() override {
    logicalLock_.unlock();
    logical_.reset();
  }

  void report(Failure failure) override { ReportError(failure); }

  // The finished record goes to the host, unlocked.
  HGLOBAL handOver() {
    recordLock_.unlock();
    return record_.release();
  }

 private:
  static uint32_t handleBits(HPALETTE palette) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(palette)); }

  // Each lock after its block, so that it is undone first.
  GlobalBlock record_;
  BlockLock recordLock_;
  GlobalBlock raw_;
  BlockLock rawLock_;
  GlobalBlock logical_;
  BlockLock logicalLock_;
  GlobalBlock work_;
  BlockLock workLock_;
};

}  // namespace
}  // namespace vuzazo

using namespace vuzazo;

HGLOBAL WINAPI qvIcoGetFileData(HFILE file, LONG, LONG, LONG) {
  FileSource source(file);
  Win32Inspection platform;
  const InspectionResult inspected = inspectFile(source, platform);
  if (!inspected.ok) return reinterpret_cast<HGLOBAL>(static_cast<LONG_PTR>(inspected.result));
  return platform.handOver();
}
