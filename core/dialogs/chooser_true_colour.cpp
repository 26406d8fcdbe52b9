#include "core/dialogs/chooser_true_colour.h"

#include <cstring>

#include "core/common/bytes.h"
#include "core/common/checked.h"

namespace vuzazo {
namespace {

// Each part of the block starts on a multiple of 8 bytes, as the block itself
// does: the reader's work holds zlib's own allocations.
constexpr uint32_t kPartAlignment = 8;
constexpr uint32_t kDibPixelBytes = kTrueColourDibBits / 8;

bool alignUp(uint32_t value, uint32_t* out) {
  // Adding 7 and clearing the low three bits takes 41 to 48 and leaves 48 as it is.
  if (!checkedAdd(value, kPartAlignment - 1, out)) return false;
  *out &= ~(kPartAlignment - 1);
  return true;
}

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

TrueColourIconPlan planTrueColourIcon(const DirectoryEntry& entry, const TrueColourPlan& probe) {
  TrueColourIconPlan plan;
  // By the stored bytes: an entry of size 0 (256) has no place in the chooser.
  if (entry.storedWidth == 0 || entry.storedHeight == 0 || probe.width == 0 || probe.height == 0) return plan;
  plan.drawWidth = smaller(entry.storedWidth, probe.width);
  plan.drawHeight = smaller(entry.storedHeight, probe.height);
  plan.workBytes = probe.workBytes;

  uint32_t dibPixels = 0, dibBits = 0;
  if (!trueColourPictureBytes(probe, &plan.pictureBytes) || !alignUp(plan.workBytes, &plan.pictureOffset) ||
      !checkedAdd(plan.pictureOffset, plan.pictureBytes, &plan.dibOffset) ||
      !checkedMul(plan.drawWidth, kDibPixelBytes, &dibPixels))
    return plan;
  // Bitmap rows are padded to whole 32-bit words; W is a single byte, so this
  // cannot wrap.
  plan.dibRowBytes = (dibPixels + 3) & ~3u;
  if (!checkedMul(plan.dibRowBytes, plan.drawHeight, &dibBits) ||
      !checkedAdd(plan.dibOffset, static_cast<uint32_t>(kBitmapHeaderSize), &plan.blockLength) ||
      !checkedAdd(plan.blockLength, dibBits, &plan.blockLength))
    return plan;
  plan.drawable = true;
  return plan;
}

void writeDib24Header(uint8_t* header, uint32_t w, uint32_t h, uint32_t rowBytes) {
  std::memset(header, 0, kBitmapHeaderSize);  // BI_RGB, no table
  storeU32(header + kBiSize, kBitmapHeaderSize);
  storeU32(header + kBiWidth, w);
  storeU32(header + kBiHeight, h);  // positive: the bottom row first
  storeU16(header + kBiPlanes, 1);
  storeU16(header + kBiBitCount, kTrueColourDibBits);
  storeU32(header + kBiSizeImage, rowBytes * h);
}

PictureView trueColourIconPicture(const TrueColourIconPlan& plan, const TrueColourPlan& probe, uint8_t* block) {
  // The view spans the whole image, not just the part drawn, because the decoder is given it as
  // its target.
  return {block + plan.pictureOffset, probe.width, probe.height};
}

bool writeTrueColourDib(const TrueColourIconPlan& plan, const TrueColourPlan& probe, uint8_t* block, size_t size) {
  uint32_t pictureBytes = 0;
  // The byte count alone would accept a 4 x 6 picture for a 6 x 4 one; the size limits keep the
  // copy inside the picture.
  if (!plan.drawable || size < plan.blockLength || !trueColourPictureBytes(probe, &pictureBytes) ||
      pictureBytes != plan.pictureBytes || plan.drawWidth > probe.width || plan.drawHeight > probe.height)
    return false;
  uint8_t* header = block + plan.dibOffset;
  writeDib24Header(header, plan.drawWidth, plan.drawHeight, plan.dibRowBytes);

  const uint8_t* picture = block + plan.pictureOffset;
  const size_t pictureRow = size_t{probe.width} * kRgbaSize;
  uint8_t* rows = header + kBitmapHeaderSize;
  for (uint32_t r = 0; r < plan.drawHeight; ++r) {
    // With 32 of 48 rows drawn, r = 0 reads picture row 31, the last one drawn.
    const uint8_t* from = picture + (plan.drawHeight - 1 - r) * pictureRow;
    uint8_t* to = rows + size_t{r} * plan.dibRowBytes;
    uint32_t x = 0;
    for (; x < plan.drawWidth; ++x, from += kRgbaSize) {
      to[kDibPixelBytes * x] = from[2];
      to[kDibPixelBytes * x + 1] = from[1];
      to[kDibPixelBytes * x + 2] = from[0];
    }
    for (uint32_t k = kDibPixelBytes * x; k < plan.dibRowBytes; ++k) to[k] = 0;
  }
  return true;
}

}  // namespace vuzazo
