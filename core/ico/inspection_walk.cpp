#include "core/ico/inspection_walk.h"

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/common/whole_reads.h"
#include "core/interface/image_file_info.h"
#include "core/ico/file_front.h"
#include "core/ico/ico_layout.h"
#include "core/ico/true_colour_candidates.h"
#include "core/ico/row_convert.h"
#include "core/ico/true_colour_inspection.h"
#include "core/ico/white_entry.h"

namespace vuzazo {
namespace {

// The display's resolution is stored as pixels per inch times this.
constexpr uint32_t kResolutionScale = 10000;

// The working blocks of a colour table have room to spare past the entries.
constexpr uint32_t kRawTableSlack = 4;
constexpr uint32_t kLogPaletteSlack = 10;

void storePlan(uint8_t* r, const InspectionPlan& plan) {
  storeI32(r + info::kBitsPerPixel, plan.bitsPerPixel);
  storeI32(r + info::kDataType, plan.dataType);
  storeU32(r + info::kPaletteOffset, plan.paletteOffset);
  storeU32(r + info::kPixelOffset, plan.pixelOffset);
  storeU32(r + info::kColorCount, plan.colorCount);
}

// A colour table without white: the image's colour rows and mask, the bytes
// decoding will read, say which indices its opaque pixels use, and transparent
// pixels get a white of their own (white_entry.h). Anything that cannot be had
// (the layout, the working memory, the whole read) leaves the palette and the
// white index as the table gave them; decoding then reports what is short. The
// working memory is given back on every way out.
void whiteForTransparency(ByteSource& file, InspectionPlatform& platform, const InspectionPlan& plan,
                          const ChosenImage& chosen, uint8_t* entries, uint8_t* whiteIndex) {
  DecodeLayout layout;
  uint32_t bytes = 0;
  if (!planDecode(plan.dataType, chosen.width, chosen.height, &layout) ||
      !checkedAdd(layout.bitmapBytes, layout.maskBytes, &bytes))
    return;
  // The colour bitmap and the mask after it, with one read.
  uint8_t* work = platform.takeWork(bytes);
  if (work && readWholeAt(file, plan.pixelOffset, work, bytes)) {
    IndexUse use;
    markOpaqueIndices(layout, chosen.width, chosen.height, work, work + layout.bitmapBytes, &use);
    if (use.anyTransparent) {
      const WhitePlacement white = placeWhite(entries, plan.colorCount, use);
      if (white.addWhite) storeWhite(entries, white.index);
      *whiteIndex = white.index;
    }
  }
  platform.releaseWork();
}

// The palette of a 16- or 256-colour image from its colour table, with the white
// index; 0 when memory, the read or the palette fails. Both working blocks are
// released before the caller reports.
uint32_t paletteFromColourTable(ByteSource& file, InspectionPlatform& platform, const InspectionPlan& plan,
                                const ChosenImage& chosen, uint8_t* whiteIndex) {
  const uint32_t n = plan.colorCount;         // 16 or 256 palette entries
  const uint32_t stored = plan.tableEntries;  // as many or fewer in the file; black after them
  uint32_t tableBytes = 0, storedBytes = 0;
  if (!checkedMul(n, kRgbQuadSize, &tableBytes) || !checkedMul(stored, kRgbQuadSize, &storedBytes)) return 0;
  uint8_t* raw = nullptr;
  uint8_t* logical = nullptr;
  uint32_t palette = 0;
  if (platform.openColourTable(tableBytes + kRawTableSlack, tableBytes + kLogPaletteSlack, &raw, &logical)) {
    storeU16(logical + kLogPaletteVersion, kLogPaletteVersion300);
    storeU16(logical + kLogPaletteCount, static_cast<uint16_t>(n));
    if (readWholeAt(file, plan.paletteOffset, raw, storedBytes)) {
      uint8_t* entries = logical + kLogPaletteEntries;
      *whiteIndex = convertColourTable(raw, stored, entries);
      if (!holdsWhite(entries, stored)) whiteForTransparency(file, platform, plan, chosen, entries, whiteIndex);
      palette = platform.createPalette(logical);
    }
  }
  platform.closeColourTable();
  return palette;
}

}  // namespace

uint8_t* makeInspectionRecord(InspectionPlatform& platform, uint32_t width, uint32_t height) {
  if (!platform.allocateRecord(info::kSize)) return nullptr;
  uint8_t* r = platform.lockRecord();
  if (!r) return nullptr;
  storeU32(r + info::kTagOffset, info::kTag);
  storeU32(r + info::kWidth, width);
  storeU32(r + info::kHeight, height);
  storeU32(r + info::kReadable, 1);
  storeU32(r + info::kHostValue584, 1);
  storeU16(r + info::kHostValue560, 1);
  storeU16(r + info::kHostValue562, 1);
  storeI32(r + info::kHostValue692, -1);
  int32_t x = 0, y = 0;
  if (platform.displayResolution(&x, &y)) {
    storeU32(r + info::kXResolution, static_cast<uint32_t>(x) * kResolutionScale);
    storeU32(r + info::kYResolution, static_cast<uint32_t>(y) * kResolutionScale);
  }
  return r;
}

InspectionResult failInspection(InspectionPlatform& platform, Failure failure) {
  return {false, reportFailure(platform, failure)};
}

InspectionResult inspectFile(ByteSource& file, InspectionPlatform& platform) {
  FileFront front;
  Failure failure = Failure::HeaderShort;
  if (!walkToChosenImage(file, &front, &failure)) {
    // A PNG file named as an icon: an icon of that one image.
    TrueColourCandidates whole;
    if (isPngFile(file, front, failure, &whole)) return inspectTrueColour(file, platform, whole);
    return failInspection(platform, failure);
  }
  const ChosenImage chosen = front.choice.chosen();
  const ChosenImageRead& image = front.image;

  // No indexed image to use: the best true-colour one, when the file has any.
  if (turnsToTrueColour(front.choice, image)) {
    TrueColourCandidates candidates;
    listTrueColourCandidates(file, front.entryCount, &candidates);
    if (candidates.count != 0) return inspectTrueColour(file, platform, candidates);
  }
  if (image.verdict == ChosenVerdict::HeaderNot40 || image.verdict == ChosenVerdict::OnlyTrueColour)
    return failInspection(platform, failureOf(image.verdict));

  // The record.
  uint8_t* r = makeInspectionRecord(platform, chosen.width, chosen.height);
  if (!r) return failInspection(platform, Failure::RecordNotAllocated);

  // Colour depth and offsets.
  if (image.verdict != ChosenVerdict::Readable) return failInspection(platform, failureOf(image.verdict));
  const InspectionPlan& plan = image.plan;
  storePlan(r, plan);

  // Palette.
  uint32_t palette = 0;
  uint8_t whiteIndex = 0;
  if (plan.colorCount == 0) {
    palette = platform.hostPalette();
    if (!palette) return failInspection(platform, Failure::HostPaletteNotMade);
  } else {
    palette = paletteFromColourTable(file, platform, plan, chosen, &whiteIndex);
    if (!palette) return failInspection(platform, Failure::PaletteNotMade);
  }
  storeU32(r + info::kPalette, palette);
  r[info::kWhiteIndex] = whiteIndex;
  return {true, 1};
}

}  // namespace vuzazo
