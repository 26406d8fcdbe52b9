#include "core/ico/file_front.h"

#include "core/common/whole_reads.h"
#include "core/ico/ico_layout.h"

namespace vuzazo {

ChosenImageRead readChosenImage(ByteSource& file, const ImageChoice& choice) {
  ChosenImageRead read;
  const ChosenImage chosen = choice.chosen();
  // With nothing chosen the offset is 0, and the file's own header fails the size test.
  uint8_t bytes[kBitmapHeaderSize];
  if (!readWholeAt(file, chosen.imageOffset, bytes, kBitmapHeaderSize)) return read;
  read.headerRead = true;
  read.block = blockStart(bytes, chosen.colorCount);
  const BitmapHeader& header = read.block.header;
  switch (judgeBitmapHeader(choice, header)) {
    case HeaderVerdict::BadSize:
      read.verdict = ChosenVerdict::HeaderNot40;
      return read;
    case HeaderVerdict::OnlyTrueColour:
      read.verdict = ChosenVerdict::OnlyTrueColour;
      return read;
    case HeaderVerdict::Accepted:
      break;
  }
  read.verdict = planInspection(chosen, header.bitCount, header.clrUsed, &read.plan) ? ChosenVerdict::Readable
                                                                                     : ChosenVerdict::DepthNotRead;
  return read;
}

Failure failureOf(ChosenVerdict verdict) {
  return verdict == ChosenVerdict::HeaderNot40 ? Failure::BitmapHeaderNot40 : Failure::DepthUnsupported;
}

bool turnsToTrueColour(const ImageChoice& choice, const ChosenImageRead& image) {
  switch (image.verdict) {
    case ChosenVerdict::Readable:
      return false;
    case ChosenVerdict::HeaderNot40:
      return !choice.anyChosen() || image.block.kind == BlockKind::Png;
    case ChosenVerdict::OnlyTrueColour:
      return true;
    case ChosenVerdict::DepthNotRead:
      return image.block.trueColourBitmap();
  }
  return false;
}

bool walkToChosenImage(ByteSource& file, FileFront* front, Failure* failure) {
  IconDirectory directory(file);
  const DirectoryStatus status = directory.readHeader();
  front->pngStart = directory.pngStart();
  if (status == DirectoryStatus::HeaderShort) return *failure = Failure::HeaderShort, false;
  if (status == DirectoryStatus::NotIcon) return *failure = Failure::HeaderNotIcon, false;
  front->entryCount = directory.count();

  // The choice of image: the entries follow the header, read one after another.
  for (uint32_t i = 0; i < directory.count(); ++i) {
    DirectoryEntry entry;
    if (!directory.readNext(&entry)) return *failure = Failure::EntryShort, false;
    front->choice.offer(entry);
  }

  // Bitmap header and depth.
  front->image = readChosenImage(file, front->choice);
  if (!front->image.headerRead) return *failure = Failure::BitmapHeaderShort, false;
  return true;
}

bool trueColourCandidatesOf(ByteSource& file, TrueColourCandidates* candidates, bool* ordinaryFile) {
  candidates->count = 0;
  if (ordinaryFile) *ordinaryFile = false;
  FileFront front;
  Failure failure = Failure::HeaderShort;
  if (!walkToChosenImage(file, &front, &failure)) return isPngFile(file, front, failure, candidates);
  if (!turnsToTrueColour(front.choice, front.image)) {
    if (ordinaryFile) *ordinaryFile = true;
    return false;
  }
  listTrueColourCandidates(file, front.entryCount, candidates);
  return true;
}

}  // namespace vuzazo
