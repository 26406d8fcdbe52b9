#include "tools/icohost/true_colour_source.h"

#include "core/common/byte_source.h"
#include "core/ico/true_colour_candidates.h"
#include "core/ico/true_colour_image.h"
#include "core/ico/file_front.h"
#include "core/image/true_colour.h"

namespace vuzazo::icohost {
namespace {

const char* statusText(vuzazo::ImageStatus status) {
  switch (status) {
    case vuzazo::ImageStatus::Ok:
      return "decodes";
    case vuzazo::ImageStatus::Truncated:
      return "cut short";
    case vuzazo::ImageStatus::Corrupt:
      return "corrupt";
    case vuzazo::ImageStatus::Unsupported:
      return "unsupported";
    case vuzazo::ImageStatus::TooLarge:
      return "too large";
    case vuzazo::ImageStatus::NoMemory:
      return "out of memory";
  }
  return "unreadable";
}

// "entry 3, PNG 256 x 256", "entry 0, 32-bit bitmap 48 x 48", "entry 1, 8-bit
// bitmap 256 x 256", or for a file that is one PNG "PNG file, 16 x 16".
std::string imageText(const vuzazo::TrueColourCandidate& c, const vuzazo::TrueColourPlan& plan) {
  const std::string size = std::to_string(plan.width) + " x " + std::to_string(plan.height);
  if (c.wholeFile) return "PNG file, " + size;
  const std::string entry = "entry " + std::to_string(c.entry) + ", ";
  if (plan.kind == vuzazo::TrueColourKind::Png) return entry + "PNG " + size;
  return entry + std::to_string(plan.dib.bitCount) + "-bit bitmap " + size;
}

}  // namespace

std::string trueColourSourceLine(const std::vector<uint8_t>& file, uint32_t imageOffset) {
  vuzazo::BufferSource source(file.data(), file.size());
  // The module's own walk and rule: the candidates it tried, in its order.
  vuzazo::TrueColourCandidates candidates;
  if (!vuzazo::trueColourCandidatesOf(source, &candidates)) return "";

  std::string triedFirst;
  for (uint32_t i = 0; i < candidates.count; ++i) {
    const vuzazo::TrueColourCandidate& c = candidates.items[i];
    // Decoded, laid over white and reduced by the core's own routine, as the module does.
    vuzazo::TrueColourPlan plan;
    vuzazo::TrueColourWork work;
    std::vector<uint8_t> block;
    vuzazo::ReducedPalette palette;
    vuzazo::ReductionResult result;
    vuzazo::ImageStatus status = vuzazo::probeTrueColour(source, c.imageOffset, &plan, vuzazo::DibDepths::WithIndexed);
    if (status == vuzazo::ImageStatus::Ok) {
      if (vuzazo::planTrueColourWork(plan, 0, &work)) {
        block.resize(work.totalBytes);
        status =
            vuzazo::reduceTrueColourImage(source, c.imageOffset, plan, work, block.data(), false, &palette, &result);
      } else {
        status = vuzazo::ImageStatus::TooLarge;
      }
    }
    if (status != vuzazo::ImageStatus::Ok) {
      triedFirst += (triedFirst.empty() ? "" : ", ") + std::string("entry ") + std::to_string(c.entry) + " (" +
                    statusText(status) + ")";
      continue;
    }
    if (c.imageOffset != imageOffset) continue;

    std::string line = "source: " + imageText(c, plan) + ", " + std::to_string(result.distinctColours) +
                       (result.distinctColours == 1 ? " colour" : " colours");
    line += result.exact ? ", exact" : " reduced to " + std::to_string(palette.size);
    if (!triedFirst.empty()) line += "; tried first: " + triedFirst;
    return line;
  }
  return "";
}

}  // namespace vuzazo::icohost
