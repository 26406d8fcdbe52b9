#include "core/ico/inspection_plan.h"

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/ico/white_entry.h"
#include "core/interface/image_file_info.h"

namespace vuzazo {

HeaderVerdict judgeBitmapHeader(const ImageChoice& choice, const BitmapHeader& header) {
  // Tested before the size because, with nothing chosen, the image offset is only the default 0.
  if (!choice.anyChosen() && choice.passedOverTrueColour()) return HeaderVerdict::OnlyTrueColour;
  if (header.size != kBitmapHeaderSize) return HeaderVerdict::BadSize;
  return HeaderVerdict::Accepted;
}

bool planInspection(const ChosenImage& chosen, uint16_t biBitCount, uint32_t clrUsed, InspectionPlan* plan) {
  // Filled locally, so a false return leaves *plan untouched.
  InspectionPlan p;
  p.depth = imageDepth(biBitCount, chosen.colorCount);
  switch (p.depth) {
    case IcoDepth::Bits8:
      p.dataType = info::DT_INDEXED256;
      p.bitsPerPixel = 8;
      p.colorCount = 256;
      break;
    case IcoDepth::Bits4:
      // Four bits in the file, one byte per pixel for the host.
      p.dataType = info::DT_INDEXED16;
      p.bitsPerPixel = 8;
      p.colorCount = 16;
      break;
    case IcoDepth::Bits1:
      // The host's own two-colour palette is used; the file's table is skipped.
      p.dataType = info::DT_BLACKWHITE;
      p.bitsPerPixel = 1;
      p.colorCount = 0;
      break;
    default:
      return false;
  }
  // A black-and-white image's two stored entries are skipped, never read.
  const uint32_t stored = storedTableEntries(p.depth, clrUsed);
  if (p.depth != IcoDepth::Bits1) p.tableEntries = stored;
  uint32_t tableBytes = 0;
  if (!checkedMul(stored, kRgbQuadSize, &tableBytes)) return false;
  if (!checkedAdd(chosen.imageOffset, kBitmapHeaderSize, &p.paletteOffset)) return false;
  // Image offset 22 with 16 stored entries gives palette offset 62 and pixel offset 62 + 64 = 126;
  // a sum past 32 bits is refused.
  if (!checkedAdd(p.paletteOffset, tableBytes, &p.pixelOffset)) return false;
  *plan = p;
  return true;
}

uint8_t convertColourTable(const uint8_t* stored, uint32_t n, uint8_t* entries) {
  if (n > 256) n = 256;
  for (uint32_t j = 0; j < n; ++j) {
    const uint8_t* q = stored + j * kRgbQuadSize;
    uint8_t* e = entries + j * kPaletteEntrySize;
    const uint8_t blue = q[0], green = q[1], red = q[2], reserved = q[3];
    e[0] = red;
    e[1] = green;
    e[2] = blue;
    e[3] = reserved;
  }
  return tableWhiteIndex(entries, n);
}

}  // namespace vuzazo
