#include "core/ico/true_colour_image.h"

#include "core/common/checked.h"
#include "core/image/over_white.h"

namespace vuzazo {
namespace {

// Must be a power of two, because place rounds with a bit mask.
constexpr uint32_t kPartAlignment = 16;

// Adds a part of `bytes` at the next boundary after *end; false on overflow.
bool place(uint32_t bytes, uint32_t* end, uint32_t* at) {
  uint32_t start = 0;
  // With *end at 20, 20 + 15 = 35 is masked down to 32; a part of 10 bytes then starts at 32 and
  // moves *end to 42.
  if (!checkedAdd(*end, kPartAlignment - 1, &start)) return false;
  start &= ~(kPartAlignment - 1);
  *at = start;
  return checkedAdd(start, bytes, end);
}

}  // namespace

bool planTrueColourWork(const TrueColourPlan& plan, uint32_t extra, TrueColourWork* work) {
  *work = TrueColourWork{};
  uint32_t pictureBytes = 0, pixels = 0;
  if (!trueColourPictureBytes(plan, &pictureBytes) || !checkedMul(plan.width, plan.height, &pixels)) return false;
  work->reductionBytes = reductionWorkBytes(pixels);
  if (work->reductionBytes == 0 && pixels != 0) return false;
  // The reader's work is done with before the reduction starts, so the two
  // share the block's last part: the memory a decode touches is then touched
  // again by the reduction, not fresh.
  // The indices are written over the picture they come from (the mapping
  // writes each only where it has read already), so they take no bytes of
  // their own.
  uint32_t end = 0, shared = 0;
  if (!place(pictureBytes, &end, &work->pictureAt) || !place(extra, &end, &work->extraAt) || !place(0, &end, &shared))
    return false;
  work->indicesAt = work->pictureAt;
  work->readerAt = work->reductionAt = shared;
  const uint32_t largest = plan.workBytes > work->reductionBytes ? plan.workBytes : work->reductionBytes;
  return checkedAdd(shared, largest, &work->totalBytes);
}

ImageStatus mapTrueColourImage(ByteSource& file, uint32_t offset, const TrueColourPlan& plan,
                               const TrueColourWork& work, uint8_t* block, const uint8_t (*rgb)[3]) {
  const PictureView picture{block + work.pictureAt, plan.width, plan.height};
  const ImageStatus status = decodeTrueColour(file, offset, plan, block + work.readerAt, plan.workBytes, picture);
  if (status != ImageStatus::Ok) return status;
  // The palette was chosen from colours already over white, so the pixels must be whitened before
  // they are measured against it.
  layOverWhite(picture);
  if (!mapToPalette(picture.rgba, plan.width * plan.height, rgb, kReducedPaletteSize, block + work.reductionAt,
                    work.reductionBytes, block + work.indicesAt))
    return ImageStatus::NoMemory;
  return ImageStatus::Ok;
}

ImageStatus reduceTrueColourImage(ByteSource& file, uint32_t offset, const TrueColourPlan& plan,
                                  const TrueColourWork& work, uint8_t* block, bool withIndices, ReducedPalette* palette,
                                  ReductionResult* result) {
  const PictureView picture{block + work.pictureAt, plan.width, plan.height};
  const ImageStatus status = decodeTrueColour(file, offset, plan, block + work.readerAt, plan.workBytes, picture);
  if (status != ImageStatus::Ok) return status;
  layOverWhite(picture);
  // The plan's sizes were multiplied through the checked helpers when the block was planned.
  if (!reduceColours(picture.rgba, plan.width * plan.height, block + work.reductionAt, work.reductionBytes, palette,
                     withIndices ? block + work.indicesAt : nullptr, result))
    return ImageStatus::NoMemory;
  return ImageStatus::Ok;
}

}  // namespace vuzazo
