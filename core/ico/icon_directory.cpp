#include "core/ico/icon_directory.h"

#include "core/common/checked.h"
#include "core/common/whole_reads.h"
#include "core/image/png_reader.h"

namespace vuzazo {

DirectoryEntry directoryEntry(uint32_t index, const IconDirEntry& stored) {
  DirectoryEntry e;
  e.index = index;
  e.storedWidth = stored.width;
  e.storedHeight = stored.height;
  e.width = stored.width == 0 ? 256 : stored.width;
  e.height = stored.height == 0 ? 256 : stored.height;
  e.colorCount = stored.colorCount;
  e.reserved = stored.reserved;
  e.planes = stored.planes;
  e.bitCount = stored.bitCount;
  e.size = stored.bytesInRes;
  e.offset = stored.imageOffset;
  return e;
}

bool entryPlace(uint32_t index, uint32_t* offset) {
  return checkedMul(index, static_cast<uint32_t>(kDirEntrySize), offset) &&
         checkedAdd(*offset, static_cast<uint32_t>(kIconDirSize), offset);
}

bool readEntryAt(ByteSource& file, uint32_t index, DirectoryEntry* entry) {
  uint32_t at = 0;
  if (!entryPlace(index, &at)) return false;
  uint8_t bytes[kDirEntrySize];
  if (!readWholeAt(file, at, bytes, kDirEntrySize)) return false;
  *entry = directoryEntry(index, parseDirEntry(bytes));
  return true;
}

DirectoryStatus IconDirectory::readHeader() {
  uint8_t bytes[kIconDirSize];
  if (!readWholeAt(file_, 0, bytes, kIconDirSize)) return DirectoryStatus::HeaderShort;
  pngStart_ = beginsLikePng(bytes, kIconDirSize);
  const IconDirHeader header = parseIconDir(bytes);
  if (!iconDirValid(header)) return DirectoryStatus::NotIcon;
  count_ = header.count;
  next_ = 0;
  return DirectoryStatus::Ok;
}

bool IconDirectory::readNext(DirectoryEntry* entry) {
  uint8_t bytes[kDirEntrySize];
  if (!readWhole(file_, bytes, kDirEntrySize)) return false;
  *entry = directoryEntry(next_++, parseDirEntry(bytes));
  return true;
}

BlockStart blockStart(const uint8_t (&bytes)[kBitmapHeaderSize], uint8_t colorCount) {
  BlockStart start;
  start.header = parseBitmapHeader(bytes);
  start.depth = imageDepth(start.header.bitCount, colorCount);
  // The signature's first word never reads as 40, so the two kinds never meet.
  if (hasPngSignature(bytes, kBitmapHeaderSize))
    start.kind = BlockKind::Png;
  else if (start.header.size == kBitmapHeaderSize)
    start.kind = BlockKind::Bitmap;
  return start;
}

}  // namespace vuzazo
