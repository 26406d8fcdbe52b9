#include "tools/icohost/host_record.h"

#include <algorithm>
#include <cstring>

#include "core/common/bytes.h"
#include "tools/icohost/errors.h"
#include "tools/host_side/host_record_layout.h"

namespace vuzazo::icohost {
namespace {

// Locks a record for the length of a scope and checks it is large enough.
class LockedRecord {
 public:
  // The size is checked before the lock, so neither throw leaves the block locked: a constructor
  // that throws gets no destructor call, and nothing would undo the lock.
  explicit LockedRecord(HGLOBAL record) : record_(record) {
    if (GlobalSize(record) < hostrec::kRecordSize)
      throw HostFault("the module's record is smaller than " + std::to_string(hostrec::kRecordSize) + " bytes");
    bytes_ = static_cast<uint8_t*>(GlobalLock(record));
    if (!bytes_) throw HostFault("the module's record cannot be locked: " + lastErrorText());
  }
  ~LockedRecord() { GlobalUnlock(record_); }
  LockedRecord(const LockedRecord&) = delete;
  LockedRecord& operator=(const LockedRecord&) = delete;
  uint8_t* bytes() const { return bytes_; }

 private:
  HGLOBAL record_;
  uint8_t* bytes_ = nullptr;
};

// For example 3780 pixels per metre gives 960120, about 96.01 pixels per inch. The upper bound
// keeps the product in range: 8000000 times 254 is 2032000000, which still fits a signed 32-bit
// field.
uint32_t ppmToResolution(int32_t pelsPerMeter) {
  // Pixels per inch times 10000 is pixels per metre times 254; a BMP without a
  // resolution is taken as the usual 96 pixels per inch.
  if (pelsPerMeter <= 0 || pelsPerMeter > 8000000) return 96 * 10000;
  return static_cast<uint32_t>(pelsPerMeter) * 254;
}

}  // namespace

RecordView readRecord(HGLOBAL record) {
  LockedRecord r(record);
  const uint8_t* b = r.bytes();
  RecordView v;
  v.tag = vuzazo::loadU32(b + hostrec::kTag);
  v.width = vuzazo::loadU32(b + hostrec::kWidth);
  v.height = vuzazo::loadU32(b + hostrec::kHeight);
  v.dataType = vuzazo::loadI32(b + hostrec::kDataType);
  v.bitsPerPixel = vuzazo::loadI32(b + hostrec::kBitsPerPixel);
  v.colorCount = vuzazo::loadU16(b + hostrec::kColorCount);
  v.paletteOffset = vuzazo::loadU32(b + hostrec::kPaletteOffset);
  v.pixelOffset = vuzazo::loadU32(b + hostrec::kPixelOffset);
  v.whiteIndex = b[hostrec::kWhiteIndex];
  v.xResolution = vuzazo::loadI32(b + hostrec::kXResolution);
  v.yResolution = vuzazo::loadI32(b + hostrec::kYResolution);
  v.readable = vuzazo::loadU32(b + hostrec::kReadable);
  // The record stores the handle in 32 bits; it is widened here to pointer size. This is the same
  // palette, not a copy, so a caller must not delete it.
  v.palette = reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(vuzazo::loadU32(b + hostrec::kPalette)));
  return v;
}

OwnedRecord::~OwnedRecord() {
  if (!record_) return;
  // LockedRecord is not used here because it throws, and an exception leaving a destructor ends
  // the program. A block too small to hold the palette field is freed without looking for one.
  if (GlobalSize(record_) >= hostrec::kRecordSize) {
    if (uint8_t* b = static_cast<uint8_t*>(GlobalLock(record_))) {
      const uint32_t palette = vuzazo::loadU32(b + hostrec::kPalette);
      if (palette) DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(palette)));
      vuzazo::storeU32(b + hostrec::kPalette, 0);
      GlobalUnlock(record_);
    }
  }
  GlobalFree(record_);
}

void setFileFields(HGLOBAL record, const std::string& path, uint32_t fileSize) {
  LockedRecord r(record);
  uint8_t* b = r.bytes();
  // Clearing the whole field first removes what is left of a longer path, and copying at most one
  // byte less than the field keeps a final zero.
  std::memset(b + hostrec::kFilePath, 0, hostrec::kFilePathSize);
  std::memcpy(b + hostrec::kFilePath, path.data(), std::min(path.size(), hostrec::kFilePathSize - 1));
  vuzazo::storeU32(b + hostrec::kFileSize, fileSize);
}

HGLOBAL makeSaveRecord(const IndexedImage& image, int32_t dataType, size_t colours, const std::string& path) {
  std::vector<Rgb> used(image.palette.begin(), image.palette.begin() + std::min(colours, image.palette.size()));
  if (used.empty()) used.push_back(Rgb{});
  HPALETTE palette = makePalette(used);
  HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, hostrec::kRecordSize);
  if (!record) {
    DeleteObject(palette);
    throw HostFault("no memory for the host's record");
  }
  {
    LockedRecord r(record);
    uint8_t* b = r.bytes();
    std::memcpy(b + hostrec::kFilePath, path.data(), std::min(path.size(), hostrec::kFilePathSize - 1));
    vuzazo::storeU32(b + hostrec::kTag, hostrec::kTagValue);
    vuzazo::storeU32(b + hostrec::kWidth, image.width);
    vuzazo::storeU32(b + hostrec::kHeight, image.height);
    vuzazo::storeI32(b + hostrec::kDataType, dataType);
    vuzazo::storeI32(b + hostrec::kBitsPerPixel, dataType == hostrec::kBlackWhite ? 1 : 8);
    vuzazo::storeU32(b + hostrec::kXResolution, ppmToResolution(image.xPelsPerMeter));
    vuzazo::storeU32(b + hostrec::kYResolution, ppmToResolution(image.yPelsPerMeter));
    vuzazo::storeU32(b + hostrec::kPalette, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(palette)));
  }
  return record;
}

std::vector<Rgb> paletteColours(HPALETTE palette) {
  std::vector<Rgb> colours;
  if (!palette) return colours;
  // Asked for no entries, the call returns how many the palette has. A count of 0 or above 256
  // gives an empty list.
  const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0 || count > 256) return colours;
  std::vector<PALETTEENTRY> entries(count);
  const UINT got = GetPaletteEntries(palette, 0, count, entries.data());
  for (UINT i = 0; i < got; ++i) colours.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
  return colours;
}

HPALETTE makePalette(const std::vector<Rgb>& colours) {
  // LOGPALETTE already contains one entry, so the block is one entry larger than needed, and is
  // valid even for an empty list.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(colours.size());
  for (size_t i = 0; i < colours.size(); ++i)
    logical->palPalEntry[i] = PALETTEENTRY{colours[i].red, colours[i].green, colours[i].blue, 0};
  HPALETTE palette = CreatePalette(logical);
  if (!palette) throw HostFault("cannot create a palette for the picture: " + lastErrorText());
  return palette;
}

}  // namespace vuzazo::icohost
