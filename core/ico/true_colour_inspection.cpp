#include "core/ico/true_colour_inspection.h"

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/interface/image_file_info.h"
#include "core/ico/inspection_plan.h"
#include "core/ico/true_colour_image.h"

namespace vuzazo {
namespace {

// A reduced image always has a palette of 256 entries, the unused ones black.
constexpr uint32_t kLogPaletteBytes = kLogPaletteEntries + kPaletteEntrySize * kReducedPaletteSize;

// What an attempt leaves behind once its working memory is released; a later attempt may overwrite
// it.
struct Reduced {
  ReducedPalette palette;
  ReductionResult result;
};

// One attempt: probe, working memory, decode, over white, reduce, release.
ImageStatus tryCandidate(ByteSource& file, InspectionPlatform& platform, const TrueColourCandidate& candidate,
                         TrueColourPlan* plan, Reduced* reduced) {
  if (candidate.damage != ImageStatus::Ok) return candidate.damage;
  const ImageStatus probed = probeTrueColour(file, candidate.imageOffset, plan, DibDepths::WithIndexed);
  if (probed != ImageStatus::Ok) return probed;
  TrueColourWork work;
  if (!planTrueColourWork(*plan, 0, &work)) return ImageStatus::NoMemory;
  ImageStatus status = ImageStatus::NoMemory;
  if (uint8_t* block = platform.takeWork(work.totalBytes))
    status = reduceTrueColourImage(file, candidate.imageOffset, *plan, work, block, false, &reduced->palette,
                                   &reduced->result);
  platform.releaseWork();
  return status;
}

// The palette from the reduction, with all 256 entries: black where unused, no flags.
uint32_t paletteFromReduction(InspectionPlatform& platform, const ReducedPalette& palette) {
  uint32_t made = 0;
  if (uint8_t* logical = platform.openPaletteBlock(kLogPaletteBytes)) {
    storeU16(logical + kLogPaletteVersion, kLogPaletteVersion300);
    storeU16(logical + kLogPaletteCount, static_cast<uint16_t>(kReducedPaletteSize));
    for (uint32_t j = 0; j < kReducedPaletteSize; ++j) {
      uint8_t* e = logical + kLogPaletteEntries + kPaletteEntrySize * j;
      // With a size of 3, entries 0 to 2 take their colours and 3 to 255 are written as zeros
      // without reading palette.rgb.
      const bool used = j < palette.size;
      e[0] = used ? palette.rgb[j][0] : 0;
      e[1] = used ? palette.rgb[j][1] : 0;
      e[2] = used ? palette.rgb[j][2] : 0;
      e[3] = 0;
    }
    made = platform.createPalette(logical);
  }
  // Closed whether or not the block was opened; made is still 0 if it was not, which the caller
  // takes as failure.
  platform.closePaletteBlock();
  return made;
}

}  // namespace

Failure trueColourFailureOf(ImageStatus status) {
  switch (status) {
    case ImageStatus::Truncated:
      return Failure::TrueColourCutShort;
    case ImageStatus::NoMemory:
      return Failure::TrueColourNoMemory;
    // Ok would land here too, so callers pass only the status of a failed attempt.
    default:
      return Failure::TrueColourUnreadable;
  }
}

InspectionResult inspectTrueColour(ByteSource& file, InspectionPlatform& platform,
                                   const TrueColourCandidates& candidates) {
  Reduced reduced;
  TrueColourPlan plan;
  const TrueColourCandidate* opened = nullptr;
  Failure firstFailure = Failure::TrueColourUnreadable;
  uint64_t decoded = 0;
  for (uint32_t i = 0; i < candidates.count && !opened; ++i) {
    // Past the budget the search stops, and the file fails as one whose
    // candidates all failed: with the first one's report, which does not then
    // depend on where the budget ran out. A damaged candidate decodes nothing.
    const TrueColourCandidate& c = candidates.items[i];
    if (c.damage == ImageStatus::Ok) {
      decoded += static_cast<uint64_t>(c.width) * c.height;
      if (decoded > kTrueColourPixelBudget) break;
    }
    const ImageStatus status = tryCandidate(file, platform, candidates.items[i], &plan, &reduced);
    if (status == ImageStatus::Ok)
      opened = &candidates.items[i];
    else if (i == 0)
      firstFailure = trueColourFailureOf(status);
  }
  if (!opened) return failInspection(platform, firstFailure);

  uint8_t* r = makeInspectionRecord(platform, plan.width, plan.height);
  if (!r) return failInspection(platform, Failure::TrueColourNoMemory);
  storeI32(r + info::kBitsPerPixel, 8);
  storeI32(r + info::kDataType, info::DT_INDEXED256);
  // Both offsets at the image's block (0 for a PNG file): an ordinary record
  // never has them equal, and decoding tells the two apart by walking the file again.
  storeU32(r + info::kPaletteOffset, opened->imageOffset);
  storeU32(r + info::kPixelOffset, opened->imageOffset);
  storeU32(r + info::kColorCount, kReducedPaletteSize);
  const uint32_t palette = paletteFromReduction(platform, reduced.palette);
  if (!palette) return failInspection(platform, Failure::TrueColourPaletteNotMade);
  storeU32(r + info::kPalette, palette);
  r[info::kWhiteIndex] = reduced.result.whiteIndex;
  return {true, 1};
}

}  // namespace vuzazo
