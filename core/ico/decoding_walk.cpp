#include "core/ico/decoding_walk.h"

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/common/whole_reads.h"
#include "core/interface/image_file_info.h"
#include "core/interface/row_flags.h"
#include "core/ico/row_convert.h"
#include "core/ico/true_colour_decoding.h"

namespace vuzazo {
int32_t failDecoding(DecodingPlatform& platform, Failure failure) { return reportFailure(platform, failure); }

bool recordTagged(const uint8_t* record) { return loadU32(record + info::kTagOffset) == info::kTag; }

int32_t decodeRows(ByteSource& file, const uint8_t* record, DecodingPlatform& platform) {
  const int32_t dataType = loadI32(record + info::kDataType);
  const uint32_t width = loadU32(record + info::kWidth);
  const uint32_t height = loadU32(record + info::kHeight);
  const uint32_t pixelOffset = loadU32(record + info::kPixelOffset);
  const uint8_t white = record[info::kWhiteIndex];

  // A true-colour image opened as 256 colours; an ordinary record reads nothing here.
  TrueColourCandidate trueColour;
  switch (checkTrueColourRecord(file, record, &trueColour)) {
    case TrueColourRecord::Confirmed: return decodeTrueColourRows(file, record, trueColour, platform);
    case TrueColourRecord::NotReread: return failDecoding(platform, Failure::TrueColourNotReread);
    case TrueColourRecord::Ordinary: break;
  }

  // The record is the host's, so its size may be anything: a block that cannot be
  // sized in 32 bits is as short of memory as one that cannot be allocated.
  DecodeLayout layout;
  if (!planDecode(dataType, width, height, &layout)) return failDecoding(platform, Failure::RowBlockNotAllocated);
  if (!platform.allocateRowBlock(layout.blockSize)) return failDecoding(platform, Failure::RowBlockNotAllocated);
  uint8_t* area = platform.lockRowBlock();
  if (!area) return failDecoding(platform, Failure::RowBlockNotLocked);
  uint8_t* mask = area + layout.rowArea;

  // The whole mask at once, from just after the colour bitmap.
  uint32_t maskOffset = 0;
  if (!checkedAdd(pixelOffset, layout.bitmapBytes, &maskOffset) ||
      !readWholeAt(file, maskOffset, mask, layout.maskBytes))
    return failDecoding(platform, Failure::MaskShort);

  // Then the colour rows in file order, each with one read.
  if (!file.seek(pixelOffset) && height != 0) return failDecoding(platform, Failure::RowShort);
  for (uint32_t l = 0; l < height; ++l) {
    if (!readWhole(file, area + layout.unpackArea, layout.colourRow)) return failDecoding(platform, Failure::RowShort);
    convertToHostRow(layout, area, mask + l * layout.maskRow, white);
    const int32_t result = platform.deliverRow(area, height - 1 - l, width, rowFlags(l, height));
    if (result <= 0) return result;
  }
  return 1;
}

}  // namespace vuzazo
