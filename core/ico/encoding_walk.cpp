#include "core/ico/encoding_walk.h"

#include <cstring>

#include "core/common/bytes.h"
#include "core/interface/image_file_info.h"
#include "core/ico/encoder_plan.h"

namespace vuzazo {
namespace {

// The stop values of the get-form callback.
constexpr intptr_t kRowStop = 0;
constexpr intptr_t kRowStopCancel = -1;

// One working buffer serves every row and then the mask: 32 unpacked pixels, the
// packed row after them, and, at the end, the 128 mask bytes from its start.
constexpr uint32_t kRowBufferSize = 160;
constexpr uint32_t kPackedRowAt = kIconSide;
static_assert(kPackedRowAt + 16 <= kRowBufferSize && kIconMaskBytes <= kRowBufferSize, "row buffer too small");

// The row buffer and the record's lock are given back on every way out, after
// the report a failure makes.
class HeldUntilReturn {
 public:
  explicit HeldUntilReturn(EncodingPlatform& platform) : platform_(platform) {}
  ~HeldUntilReturn() {
    platform_.releaseRowBuffer();
    platform_.unlockRecord();
  }
  HeldUntilReturn(const HeldUntilReturn&) = delete;
  HeldUntilReturn& operator=(const HeldUntilReturn&) = delete;

 private:
  EncodingPlatform& platform_;
};

// A record of another tag, or too small to hold the whole layout (its tag would
// lie outside it), is first made a full record of the module's tag.
uint8_t* lockTaggedRecord(EncodingPlatform& platform) {
  uint8_t* r = platform.lockRecord();
  if (!r) return nullptr;
  if (platform.recordSize() >= info::kSize && loadU32(r + info::kTagOffset) == info::kTag) return r;
  r = platform.resizeRecord(info::kSize);
  if (r) storeU32(r + info::kTagOffset, info::kTag);
  return r;
}

// The colour table: from the host's palette when it has one, else the default of
// the depth; written in one piece at its offset.
bool writePalette(EncodingPlatform& platform, const EncoderFormat& format, uint32_t palette) {
  uint8_t* table = nullptr;
  uint8_t* entries = nullptr;
  if (!platform.openPaletteBlocks(paletteBytes(format) + 2, format.colours * kPaletteEntrySize + 16, &table, &entries))
    return false;
  if (palette) {
    uint32_t fetched = platform.paletteEntries(palette, format.colours, entries);
    // Entries the palette does not have stay black.
    if (fetched > format.colours) fetched = format.colours;
    buildPaletteFromEntries(format, entries, fetched, table);
  } else {
    buildDefaultPalette(format, table);
  }
  return platform.seek(kIconPaletteOffset) && platform.write(table, paletteBytes(format));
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

int32_t failEncoding(EncodingPlatform& platform, Failure failure) { return reportFailure(platform, failure); }

int32_t encodeIcon(EncodingPlatform& platform) {
  HeldUntilReturn held(platform);

  // 1. The record; one that cannot be locked cannot be made a full one either.
  uint8_t* r = lockTaggedRecord(platform);
  if (!r) return failEncoding(platform, Failure::RecordNotResized);

  // 2. The depth, from the data type; nothing is written for a type not handled.
  EncoderFormat format{};
  if (!encoderFormatFor(loadI32(r + info::kDataType), &format)) return failEncoding(platform, Failure::DataTypeRefused);
  const uint32_t width = loadU32(r + info::kWidth);
  const uint32_t height = loadU32(r + info::kHeight);
  const uint32_t palette = loadU32(r + info::kPalette);

  // 3. The headers, each in one write where the file stands.
  uint8_t dir[kIconDirSize];
  uint8_t entry[kDirEntrySize];
  uint8_t header[kBitmapHeaderSize];
  buildIconDir(dir);
  buildDirEntry(format, entry);
  buildBitmapHeader(format, header);
  if (!platform.write(dir, sizeof dir) || !platform.write(entry, sizeof entry))
    return failEncoding(platform, Failure::DirectoryNotWritten);
  if (!platform.write(header, sizeof header)) return failEncoding(platform, Failure::BitmapHeaderNotWritten);

  // 4. The palette; its blocks are given back before a failure is reported.
  const bool paletteWritten = writePalette(platform, format, palette);
  platform.closePaletteBlocks();
  if (!paletteWritten) return failEncoding(platform, Failure::PaletteNotWritten);

  // 5. The rows, bottom row of the icon first.
  if (!platform.allocateRowBuffer(kRowBufferSize)) return failEncoding(platform, Failure::RowBufferNotAllocated);
  uint8_t* buffer = platform.lockRowBuffer();
  if (!buffer) return failEncoding(platform, Failure::RowBufferNotLocked);
  uint8_t* pixels = buffer;
  uint8_t* packed = buffer + kPackedRowAt;
  if (!platform.seek(iconPixelOffset(format))) return failEncoding(platform, Failure::RowNotWritten);
  for (uint32_t y = 0; y < kIconSide; ++y) {
    const IconRowSource source = iconRowSource(y, height);
    const uint8_t* row = nullptr;
    if (source.fetch) {
      const intptr_t cell = platform.fetchRow(source.rowNumber, width, source.flags);
      if (cell == kRowStop || cell == kRowStopCancel) return static_cast<int32_t>(cell);
      // The cell holds the row's address; a host that gives none gives no pixels.
      row = *reinterpret_cast<const uint8_t* const*>(cell);
    }
    sampleIconRow(format, row, width, pixels);
    packIconRow(format, pixels, packed);
    if (!platform.write(packed, format.rowBytes)) return failEncoding(platform, Failure::RowNotWritten);
  }

  // 6. The mask: every pixel opaque.
  std::memset(buffer, 0, kIconMaskBytes);
  if (!platform.write(buffer, kIconMaskBytes)) return failEncoding(platform, Failure::MaskNotWritten);

  // 7. The record now describes the file just written.
  r = platform.resizeRecord(info::kSize);
  if (!r) return failEncoding(platform, Failure::RecordNotUpdated);
  storeSavedFields(r, format);
  return 1;
}

}  // namespace vuzazo
