// qvIcoGetFileData: file inspection. Tests the header, walks the directory and
// chooses one image, checks its bitmap header, and returns a new record that
// describes the image, with a palette made from its colour table. Every failure
// is reported once here; nothing stays allocated on a failure.
#include <windows.h>

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/ico/ico_layout.h"
#include "core/ico/image_choice.h"
#include "core/ico/inspection_plan.h"
#include "ico/file_access.h"
#include "plugin/exports.h"
#include "plugin/global_block.h"
#include "plugin/host_library.h"
#include "core/host/image_file_info.h"
#include "plugin/report.h"
#include "resources/resource_ids.h"

using namespace vuzazo;

namespace {

constexpr UINT kMovableZeroed = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL fail(Failure failure) {
  ReportError(failure);
  return reinterpret_cast<HGLOBAL>(static_cast<LONG_PTR>(failureRow(failure).result));
}

// The display's resolution in pixels per inch, times 10000. Without an
// information context the record keeps 0.
void storeResolution(uint8_t* record) {
  HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (!display) return;
  const int x = GetDeviceCaps(display, LOGPIXELSX);
  const int y = GetDeviceCaps(display, LOGPIXELSY);
  DeleteDC(display);
  storeU32(record + info::kXResolution, static_cast<uint32_t>(x) * 10000u);
  storeU32(record + info::kYResolution, static_cast<uint32_t>(y) * 10000u);
}

// The palette of a 16- or 256-colour image from its colour table, with the white
// index; null when memory, the read or CreatePalette fails. Both working blocks
// are released whatever happens.
HPALETTE paletteFromColourTable(HFILE file, const InspectionPlan& plan, uint8_t* whiteIndex) {
  const uint32_t n = plan.tableEntries;  // 16 or 256
  uint32_t tableBytes = 0;
  if (!checkedMul(n, kRgbQuadSize, &tableBytes)) return nullptr;
  GlobalBlock raw(kMovableZeroed, tableBytes + 4);
  if (!raw) return nullptr;
  BlockLock rawBytes(raw.get());
  if (!rawBytes) return nullptr;
  GlobalBlock logical(kMovableZeroed, tableBytes + 10);
  if (!logical) return nullptr;
  BlockLock logicalBytes(logical.get());
  if (!logicalBytes) return nullptr;
  storeU16(logicalBytes.bytes() + kLogPaletteVersion, kLogPaletteVersion300);
  storeU16(logicalBytes.bytes() + kLogPaletteCount, static_cast<uint16_t>(n));

  if (!readAt(file, plan.paletteOffset, rawBytes.bytes(), tableBytes)) return nullptr;
  *whiteIndex = convertColourTable(rawBytes.bytes(), n, logicalBytes.bytes() + kLogPaletteEntries);
  // The block holds a LOGPALETTE laid out byte by byte above.
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(logicalBytes.bytes()));
}

}  // namespace

HGLOBAL WINAPI qvIcoGetFileData(HFILE file, LONG, LONG, LONG) {
  // Header.
  uint8_t headerBytes[kIconDirSize];
  if (!readAt(file, 0, headerBytes, kIconDirSize))
    return fail(Failure::HeaderShort);
  const IconDirHeader header = parseIconDir(headerBytes);
  if (!iconDirValid(header)) return fail(Failure::HeaderNotIcon);

  // The choice of image: the entries follow the header, read one after another.
  ImageChoice choice;
  for (uint32_t i = 0; i < header.count; ++i) {
    uint8_t entryBytes[kDirEntrySize];
    if (!readExactly(file, entryBytes, kDirEntrySize)) return fail(Failure::EntryShort);
    choice.offer(parseDirEntry(entryBytes));
  }
  const ChosenImage chosen = choice.chosen();

  // Bitmap header. With nothing chosen the offset is 0, and the file's own header
  // fails the size test.
  uint8_t bitmapBytes[kBitmapHeaderSize];
  if (!readAt(file, chosen.imageOffset, bitmapBytes, kBitmapHeaderSize))
    return fail(Failure::BitmapHeaderShort);
  const BitmapHeader bitmap = parseBitmapHeader(bitmapBytes);
  switch (judgeBitmapHeader(choice, bitmap)) {
    case HeaderVerdict::Accepted:
      break;
    case HeaderVerdict::BadSize:
      return fail(Failure::BitmapHeaderNot40);
    case HeaderVerdict::OnlyTrueColour:
      return fail(Failure::DepthUnsupported);
  }

  // The record.
  GlobalBlock record(kMovableZeroed, info::kSize);
  if (!record) return fail(Failure::RecordNotAllocated);
  BlockLock locked(record.get());
  if (!locked) return fail(Failure::RecordNotAllocated);
  uint8_t* r = locked.bytes();
  storeU32(r + info::kTagOffset, info::kTag);
  storeU32(r + info::kWidth, chosen.width);
  storeU32(r + info::kHeight, chosen.height);
  storeU32(r + info::kReadable, 1);
  storeU32(r + info::kHostValue584, 1);
  storeU16(r + info::kHostValue560, 1);
  storeU16(r + info::kHostValue562, 1);
  storeI32(r + info::kHostValue692, -1);
  storeResolution(r);

  // Colour depth and offsets.
  InspectionPlan plan;
  if (!planInspection(chosen, bitmap.bitCount, &plan)) return fail(Failure::DepthUnsupported);
  storeI32(r + info::kBitsPerPixel, plan.bitsPerPixel);
  storeI32(r + info::kDataType, plan.dataType);
  storeU32(r + info::kPaletteOffset, plan.paletteOffset);
  storeU32(r + info::kPixelOffset, plan.pixelOffset);
  storeU32(r + info::kColorCount, plan.colorCount);

  // Palette.
  HPALETTE palette = nullptr;
  uint8_t whiteIndex = 0;
  if (plan.tableEntries == 0) {
    palette = hostCreatePalette(2, 0);
    if (!palette) return fail(Failure::HostPaletteNotMade);
  } else {
    palette = paletteFromColourTable(file, plan, &whiteIndex);
    if (!palette) return fail(Failure::PaletteNotMade);
  }
  storeU32(r + info::kPalette, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(palette)));
  r[info::kWhiteIndex] = whiteIndex;

  locked.unlock();
  return record.release();
}
