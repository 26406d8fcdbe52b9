#include "core/dialogs/chooser_read.h"

#include <cstring>

#include "core/image/over_white.h"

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
  if (index < 0 || !entryPlace(static_cast<uint32_t>(index), &entryOffset)) return false;
  DirectoryEntry entry;
  if (!file.seek(0) || !readEntryAt(file, static_cast<uint32_t>(index), &entry)) return false;
  start->entry = entry;
  if (!file.seek(entry.offset)) return false;

  // The depth, and so the length of the block, comes from the stored bitmap
  // header: read it first, then the rest of the block after it.
  std::memset(start->header, 0, sizeof start->header);
  readAccepted(file, start->header, sizeof start->header);
  start->plan = planIconBlock(entry, start->header);
  return true;
}

void readIconBlock(ByteSource& file, const IconStart& start, uint8_t* block) {
  const IconBlockPlan& plan = start.plan;
  std::memcpy(block, start.header, sizeof start.header);
  if (plan.storedEntries == plan.tableEntries) {
    readAccepted(file, block + sizeof start.header, plan.blockLength - kBitmapHeaderSize);
    return;
  }
  // A shortened table: the rows follow its last stored entry in the file, and
  // are read to where a full table would end them in the block; the entries
  // between stay black.
  const uint32_t stored = plan.storedEntries * kRgbQuadSize;
  readAccepted(file, block + kBitmapHeaderSize, stored);
  std::memset(block + kBitmapHeaderSize + stored, 0, plan.bitmapOffset - kBitmapHeaderSize - stored);
  readAccepted(file, block + plan.bitmapOffset, plan.blockLength - plan.bitmapOffset);
}

bool readTrueColourStart(ByteSource& file, const IconStart& start, TrueColourIconStart* trueColour) {
  *trueColour = TrueColourIconStart{};
  if (start.plan.drawable || start.entry.storedWidth == 0 || start.entry.storedHeight == 0) return false;
  trueColour->offset = start.entry.offset;
  if (probeTrueColour(file, trueColour->offset, &trueColour->probe) != ImageStatus::Ok) return false;
  trueColour->plan = planTrueColourIcon(start.entry, trueColour->probe);
  return trueColour->plan.drawable;
}

bool readTrueColourIcon(ByteSource& file, const TrueColourIconStart& trueColour, uint8_t* block, size_t size) {
  const TrueColourIconPlan& plan = trueColour.plan;
  if (!plan.drawable || size < plan.blockLength) return false;
  const PictureView picture = trueColourIconPicture(plan, trueColour.probe, block);
  if (decodeTrueColour(file, trueColour.offset, trueColour.probe, block, plan.workBytes, picture) != ImageStatus::Ok)
    return false;
  layOverWhite(picture);
  return writeTrueColourDib(plan, trueColour.probe, block, size);
}

}  // namespace vuzazo
