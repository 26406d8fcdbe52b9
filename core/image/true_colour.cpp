/*
 * Tells a PNG from a bitmap by its first bytes, then hands the block to that format's reader. The
 * probe records the choice in the plan and decoding follows it without testing the signature
 * again, so a plan belongs to the block it was probed from.
 */
#include "core/image/true_colour.h"

#include "core/common/checked.h"

namespace vuzazo {

// The reset comes first so that a failed probe leaves width, height and workBytes at 0, though
// kind may already be set.
ImageStatus probeTrueColour(ByteSource& source, uint32_t offset, TrueColourPlan* plan, DibDepths depths) {
  *plan = TrueColourPlan{};
  uint8_t start[kPngSignatureSize] = {};
  if (!source.seek(offset)) return ImageStatus::Truncated;
  // A short read is not an error here: fewer than eight bytes fail the signature test and go to
  // the bitmap probe.
  const uint32_t got = source.read(start, sizeof start);
  if (hasPngSignature(start, got)) {
    plan->kind = TrueColourKind::Png;
    const ImageStatus status = probePng(source, offset, &plan->png);
    if (status != ImageStatus::Ok) return status;
    plan->width = plan->png.header.width;
    plan->height = plan->png.header.height;
    plan->workBytes = plan->png.workBytes;
    return ImageStatus::Ok;
  }
  plan->kind = TrueColourKind::Dib;
  const ImageStatus status = probeDib(source, offset, &plan->dib, depths);
  if (status != ImageStatus::Ok) return status;
  plan->width = plan->dib.width;
  plan->height = plan->dib.height;
  plan->workBytes = plan->dib.workBytes;
  return ImageStatus::Ok;
}

ImageStatus decodeTrueColour(ByteSource& source, uint32_t offset, const TrueColourPlan& plan, uint8_t* work,
                             uint32_t workBytes, PictureView picture) {
  if (plan.kind == TrueColourKind::Png) return decodePng(source, offset, plan.png, work, workBytes, picture);
  return decodeDib(source, offset, plan.dib, work, workBytes, picture);
}

bool trueColourPictureBytes(const TrueColourPlan& plan, uint32_t* bytes) {
  uint32_t pixels = 0;
  // 256 x 256 gives 65536 pixels, then 262144 bytes; an overflow in the first product skips the
  // second.
  return checkedMul(plan.width, plan.height, &pixels) && checkedMul(pixels, kRgbaSize, bytes);
}

}  // namespace vuzazo
