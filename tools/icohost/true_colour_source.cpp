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

// "PNG 256 x 256", "32-bit bitmap 48 x 48", "8-bit bitmap 256 x 256".
std::string imageText(const vuzazo::TrueColourPlan& plan) {
  const std::string size = std::to_string(plan.width) + " x " + std::to_string(plan.height);
  if (plan.kind == vuzazo::TrueColourKind::Png) return "PNG " + size;
  return std::to_string(plan.dib.bitCount) + "-bit bitmap " + size;
}

}  // namespace

TrueColourSource findTrueColourSource(const std::vector<uint8_t>& file, uint32_t imageOffset, bool measure) {
  TrueColourSource found;
  vuzazo::BufferSource source(file.data(), file.size());
  // The module's own walk and rule: the candidates it tried, in its order.
  vuzazo::TrueColourCandidates candidates;
  if (!vuzazo::trueColourCandidatesOf(source, &candidates)) return found;

  for (uint32_t i = 0; i < candidates.count; ++i) {
    const vuzazo::TrueColourCandidate& c = candidates.items[i];
    const bool here = c.imageOffset == imageOffset;
    // Decoded, laid over white and reduced by the core's own routine, as the module does.
    vuzazo::TrueColourPlan plan;
    vuzazo::TrueColourWork work;
    std::vector<uint8_t> block;
    vuzazo::ReducedPalette palette;
    vuzazo::ReductionResult result;
    vuzazo::ImageStatus status = vuzazo::probeTrueColour(source, c.imageOffset, &plan, vuzazo::DibDepths::WithIndexed);
    const bool decode = !here || measure;
    if (status == vuzazo::ImageStatus::Ok && decode) {
      if (vuzazo::planTrueColourWork(plan, 0, &work)) {
        block.resize(work.totalBytes);
        status =
            vuzazo::reduceTrueColourImage(source, c.imageOffset, plan, work, block.data(), false, &palette, &result);
      } else {
        status = vuzazo::ImageStatus::TooLarge;
      }
    }
    if (status != vuzazo::ImageStatus::Ok) {
      found.triedFirst.push_back({c.entry, statusText(status)});
      continue;
    }
    if (!here) continue;
    found.found = true;
    found.wholeFile = c.wholeFile;
    found.entry = c.entry;
    found.image = imageText(plan);
    found.width = plan.width;
    found.height = plan.height;
    found.measured = measure;
    found.distinctColours = result.distinctColours;
    found.exact = result.exact;
    found.paletteSize = palette.size;
    return found;
  }
  return found;
}

std::string triedFirstText(const std::vector<FailedCandidate>& tried) {
  std::string text;
  for (const FailedCandidate& t : tried)
    text += (text.empty() ? "" : ", ") + std::string("entry ") + std::to_string(t.entry) + " (" + t.failure + ")";
  return text.empty() ? text : "; tried first: " + text;
}

std::string trueColourSourceLine(const std::vector<uint8_t>& file, uint32_t imageOffset) {
  return sourceLine(findTrueColourSource(file, imageOffset, true));
}

std::string sourceLine(const TrueColourSource& s) {
  if (!s.found || !s.measured) return "";
  std::string line = "source: ";
  if (s.wholeFile) {
    line += "PNG file, " + std::to_string(s.width) + " x " + std::to_string(s.height);
  } else {
    line += "entry " + std::to_string(s.entry) + ", " + s.image;
  }
  line += ", " + std::to_string(s.distinctColours) + (s.distinctColours == 1 ? " colour" : " colours");
  line += s.exact ? ", exact" : " reduced to " + std::to_string(s.paletteSize);
  return line + triedFirstText(s.triedFirst);
}

}  // namespace vuzazo::icohost
