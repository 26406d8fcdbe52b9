#include "core/dialogs/chooser_read.h"

#include <cstring>

#include "core/common/checked.h"

namespace vuzazo {
namespace {

// Reads up to length bytes; whatever the file does not give stays as it was
// (zeros, in every buffer passed here). A source that says more came than was
// asked for has failed: what it left is not trusted.
void readAccepted(ByteSource& file, uint8_t* buffer, uint32_t length) {
  if (file.read(buffer, length) > length) std::memset(buffer, 0, length);
}

}  // namespace

bool readIconStart(ByteSource& file, int32_t index, IconStart* start) {
  uint32_t entryOffset = 0;
  if (index < 0 || !checkedMul(static_cast<uint32_t>(index), kDirEntrySize, &entryOffset) ||
      !checkedAdd(entryOffset, kIconDirSize, &entryOffset))
    return false;
  if (!file.seek(0) || !file.seek(entryOffset)) return false;
  uint8_t entryBytes[kDirEntrySize];
  if (file.read(entryBytes, sizeof entryBytes) != sizeof entryBytes) return false;
  const IconDirEntry entry = parseDirEntry(entryBytes);
  if (!file.seek(entry.imageOffset)) return false;

  // The depth, and so the length of the block, comes from the stored bitmap
  // header: read it first, then the rest of the block after it.
  std::memset(start->header, 0, sizeof start->header);
  readAccepted(file, start->header, sizeof start->header);
  start->plan = planIconBlock(entry, start->header);
  return true;
}

void readIconBlock(ByteSource& file, const IconStart& start, uint8_t* block) {
  std::memcpy(block, start.header, sizeof start.header);
  readAccepted(file, block + sizeof start.header, start.plan.blockLength - kBitmapHeaderSize);
}

}  // namespace vuzazo
