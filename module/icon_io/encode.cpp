// qvIcoFileWrite: saves the host's image as a one-image 32 x 32 icon, 16 colours or
// black and white, with an all-opaque mask. The headers and the palette are
// written first; then each icon row is fetched from the host, sampled, packed and
// written before the next is asked for, so the image is never held whole; last the
// host's record is updated to describe the file just written.
#include <windows.h>

#include <cstring>

#include "core/common/bytes.h"
#include "core/interface/image_file_info.h"
#include "core/ico/encoder_plan.h"
#include "module/icon_io/file_source.h"
#include "module/frame/exports.h"
#include "module/frame/global_block.h"
#include "module/frame/report.h"

using namespace vuzazo;

namespace {

LONG fail(Failure failure) {
  ReportError(failure);
  return failureResult(failure);
}

// The stop values of the get-form callback.
constexpr LONG_PTR kRowStop = 0;
constexpr LONG_PTR kRowStopCancel = -1;

// One working buffer serves every row and then the mask: 32 unpacked pixels, the
// packed row after them, and, at the end, the 128 mask bytes from its start.
constexpr SIZE_T kRowBufferSize = 160;
constexpr size_t kPackedRowAt = kIconSide;
static_assert(kPackedRowAt + 16 <= kRowBufferSize && kIconMaskBytes <= kRowBufferSize, "row buffer too small");

constexpr UINT kMovableZeroed = GMEM_MOVEABLE | GMEM_ZEROINIT;

bool writeAll(HFILE file, const uint8_t* bytes, UINT count) {
  return _lwrite(file, reinterpret_cast<LPCCH>(bytes), count) == count;
}

// The colour table: from the host's palette when it has one, else the default of
// the depth; written in one piece at its offset.
bool writePalette(HFILE file, const EncoderFormat& format, HPALETTE palette) {
  GlobalBlock table(kMovableZeroed, paletteBytes(format) + 2);
  GlobalBlock entries(kMovableZeroed, format.colours * kPaletteEntrySize + 16);
  if (!table.get() || !entries.get()) return false;
  BlockLock tableLock(table.get());
  BlockLock entriesLock(entries.get());
  if (!tableLock.bytes() || !entriesLock.bytes()) return false;

  if (palette) {
    UINT fetched = GetPaletteEntries(palette, 0, format.colours, reinterpret_cast<PALETTEENTRY*>(entriesLock.bytes()));
    // Entries the palette does not have stay black.
    if (fetched > format.colours) fetched = format.colours;
    buildPaletteFromEntries(format, entriesLock.bytes(), fetched, tableLock.bytes());
  } else {
    buildDefaultPalette(format, tableLock.bytes());
  }
  return seekFile(file, kIconPaletteOffset) && writeAll(file, tableLock.bytes(), paletteBytes(format));
}

void storeSavedFields(uint8_t* record, const EncoderFormat& format) {
  storeU32(record + info::kReadable, 1);
  storeU32(record + info::kHostValue580, 0);
  storeU32(record + info::kHostValue584, 1);
  storeU32(record + info::kHostValue616, 0);
  storeU32(record + info::kHostValue648, 0);
  storeU32(record + info::kHostValue652, 0);
  storeU16(record + info::kHostValue682, 0);
  storeU32(record + info::kTagOffset, info::kTag);
  storeU32(record + info::kPaletteOffset, kIconPaletteOffset);
  storeU32(record + info::kPixelOffset, iconPixelOffset(format));
  storeU32(record + info::kColorCount, format.colours);
  record[info::kWhiteIndex] = 0;
}

}  // namespace

LONG WINAPI qvIcoFileWrite(HFILE file, HGLOBAL record, LONG context, RowGetProc rowProc) {
  // 1. The record. One of another tag, or too small to hold the whole layout (its
  // tag would lie outside it), is first made a 762-byte record of tag 26 under
  // the same handle. A record that cannot be locked cannot be made one either.
  BlockLock recordLock;
  uint8_t* r = recordLock.lock(record);
  if (!r) return fail(Failure::RecordNotResized);
  if (GlobalSize(record) < info::kSize || loadU32(r + info::kTagOffset) != info::kTag) {
    recordLock.unlock();
    HGLOBAL resized = GlobalReAlloc(record, info::kSize, GMEM_MOVEABLE);
    if (!resized) return fail(Failure::RecordNotResized);
    record = resized;
    r = recordLock.lock(record);
    if (!r) return fail(Failure::RecordNotResized);
    storeU32(r + info::kTagOffset, info::kTag);
  }

  // 2. The depth, from the data type; nothing is written for a type not handled.
  EncoderFormat format{};
  if (!encoderFormatFor(loadI32(r + info::kDataType), &format)) return fail(Failure::DataTypeRefused);
  const uint32_t width = loadU32(r + info::kWidth);
  const uint32_t height = loadU32(r + info::kHeight);
  const HPALETTE palette = reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(loadU32(r + info::kPalette)));

  // 3. The headers, each in one write where the file stands.
  uint8_t dir[kIconDirSize];
  uint8_t entry[kDirEntrySize];
  uint8_t header[kBitmapHeaderSize];
  buildIconDir(dir);
  buildDirEntry(format, entry);
  buildBitmapHeader(format, header);
  if (!writeAll(file, dir, sizeof dir) || !writeAll(file, entry, sizeof entry))
    return fail(Failure::DirectoryNotWritten);
  if (!writeAll(file, header, sizeof header)) return fail(Failure::BitmapHeaderNotWritten);

  // 4. The palette.
  if (!writePalette(file, format, palette)) return fail(Failure::PaletteNotWritten);

  // 5. The rows, bottom row of the icon first.
  GlobalBlock rowBlock(kMovableZeroed, kRowBufferSize);
  if (!rowBlock.get()) return fail(Failure::RowBufferNotAllocated);
  BlockLock rowLock(rowBlock.get());
  uint8_t* buffer = rowLock.bytes();
  if (!buffer) return fail(Failure::RowBufferNotLocked);
  uint8_t* pixels = buffer;
  uint8_t* packed = buffer + kPackedRowAt;
  if (!seekFile(file, iconPixelOffset(format))) return fail(Failure::RowNotWritten);
  for (uint32_t y = 0; y < kIconSide; ++y) {
    const IconRowSource source = iconRowSource(y, height);
    const uint8_t* row = nullptr;
    if (source.fetch) {
      const LONG_PTR cell = rowProc(context, 0, static_cast<LONG>(source.rowNumber), static_cast<LONG>(width), 1,
                                    static_cast<LONG>(source.flags), -1, 7);
      if (cell == kRowStop || cell == kRowStopCancel) return static_cast<LONG>(cell);
      // The cell holds the row's address; a host that gives none gives no pixels.
      row = *reinterpret_cast<const uint8_t* const*>(cell);
    }
    sampleIconRow(format, row, width, pixels);
    packIconRow(format, pixels, packed);
    if (!writeAll(file, packed, format.rowBytes)) return fail(Failure::RowNotWritten);
  }

  // 6. The mask: every pixel opaque.
  std::memset(buffer, 0, kIconMaskBytes);
  if (!writeAll(file, buffer, kIconMaskBytes)) return fail(Failure::MaskNotWritten);

  // 7. The record now describes the file just written.
  recordLock.unlock();
  HGLOBAL resized = GlobalReAlloc(record, info::kSize, GMEM_MOVEABLE);
  if (!resized) return fail(Failure::RecordNotUpdated);
  r = recordLock.lock(resized);
  if (!r) return fail(Failure::RecordNotUpdated);
  storeSavedFields(r, format);
  return 1;
}
