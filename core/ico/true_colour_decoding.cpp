#include "core/ico/true_colour_decoding.h"

#include <cstring>

#include "core/common/bytes.h"
#include "core/interface/image_file_info.h"
#include "core/interface/row_flags.h"
#include "core/ico/file_front.h"
#include "core/ico/ico_layout.h"
#include "core/ico/true_colour_image.h"

namespace vuzazo {
TrueColourRecord checkTrueColourRecord(ByteSource& file, const uint8_t* record, TrueColourCandidate* candidate) {
  const uint32_t pixelOffset = loadU32(record + info::kPixelOffset);
  if (loadI32(record + info::kDataType) != info::DT_INDEXED256 || loadU32(record + info::kPaletteOffset) != pixelOffset)
    return TrueColourRecord::Ordinary;
  const uint32_t width = loadU32(record + info::kWidth);
  const uint32_t height = loadU32(record + info::kHeight);
  TrueColourCandidates candidates;
  bool ordinaryFile = false;
  if (!trueColourCandidatesOf(file, &candidates, &ordinaryFile))
    return ordinaryFile ? TrueColourRecord::Ordinary : TrueColourRecord::NotReread;
  for (uint32_t i = 0; i < candidates.count; ++i) {
    const TrueColourCandidate& c = candidates.items[i];
    // A damaged candidate never opened, so no record was made from it.
    if (c.damage != ImageStatus::Ok) continue;
    if (c.imageOffset == pixelOffset && c.width == width && c.height == height) {
      *candidate = c;
      return TrueColourRecord::Confirmed;
    }
  }
  return TrueColourRecord::NotReread;
}

int32_t decodeTrueColourRows(ByteSource& file, const uint8_t* record, const TrueColourCandidate& candidate,
                             DecodingPlatform& platform) {
  const uint32_t width = loadU32(record + info::kWidth);
  const uint32_t height = loadU32(record + info::kHeight);
  TrueColourPlan plan;
  if (probeTrueColour(file, candidate.imageOffset, &plan, DibDepths::WithIndexed) != ImageStatus::Ok ||
      plan.width != width || plan.height != height)
    return failDecoding(platform, Failure::TrueColourNotReread);

  // One block for the whole decoding: the image's work, then one row of S bytes.
  const uint32_t rowBytes = rowSize8(width);
  TrueColourWork work;
  if (!planTrueColourWork(plan, rowBytes, &work)) return failDecoding(platform, Failure::TrueColourBlockNotAllocated);
  if (!platform.allocateWorkBlock(work.totalBytes)) return failDecoding(platform, Failure::TrueColourBlockNotAllocated);
  uint8_t* block = platform.lockRowBlock();
  if (!block) return failDecoding(platform, Failure::TrueColourBlockNotLocked);
  // The indices of the record's palette: mapped to it when it can be read back,
  // else reduced again (the same palette, the same indices).
  ReducedPalette palette;
  const bool known = platform.readRecordPalette(loadU32(record + info::kPalette), palette.rgb);
  ReductionResult reduction;
  const ImageStatus status =
      known ? mapTrueColourImage(file, candidate.imageOffset, plan, work, block, palette.rgb)
            : reduceTrueColourImage(file, candidate.imageOffset, plan, work, block, true, &palette, &reduction);
  if (status != ImageStatus::Ok) return failDecoding(platform, Failure::TrueColourNotReread);

  // Bottom row first, as an icon's rows are stored; the row's padding is 0.
  uint8_t* row = block + work.extraAt;
  const uint8_t* indices = block + work.indicesAt;
  std::memset(row + width, 0, rowBytes - width);
  for (uint32_t l = 0; l < height; ++l) {
    const uint32_t y = height - 1 - l;
    std::memcpy(row, indices + static_cast<size_t>(y) * width, width);
    const int32_t result = platform.deliverRow(row, y, width, rowFlags(l, height));
    if (result <= 0) return result;
  }
  return 1;
}

}  // namespace vuzazo
