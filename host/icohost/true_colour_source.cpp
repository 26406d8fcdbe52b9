/*
 * Describes in one line the true-colour image at a given offset of an icon file held in memory.
 * Candidates are decoded in listed order until one both decodes and lies at that offset; its
 * colours are then reduced to find the counts to print. Failures met on the way are gathered and
 * appended to the line, and the result is empty when no candidate matches or the reduction fails.
 */
#include "host/icohost/true_colour_source.h"

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/ico/true_colour_candidates.h"
#include "core/image/colour_reduction.h"
#include "core/image/over_white.h"
#include "core/image/true_colour.h"

namespace icohost {
namespace {

constexpr size_t kIconHeaderSize = 6;
constexpr size_t kEntryCountOffset = 4;

const char* statusText(vuzazo::ImageStatus status) {
  switch (status) {
    case vuzazo::ImageStatus::Ok: return "decodes";
    case vuzazo::ImageStatus::Truncated: return "cut short";
    case vuzazo::ImageStatus::Corrupt: return "corrupt";
    case vuzazo::ImageStatus::Unsupported: return "unsupported";
    case vuzazo::ImageStatus::TooLarge: return "too large";
    case vuzazo::ImageStatus::NoMemory: return "out of memory";
  }
  // With no default case, compilers can warn about an enumerator left out of the switch; this
  // return covers a value outside the enumeration.
  return "unreadable";
}

// "PNG 256 x 256" or "32-bit bitmap 48 x 48".
std::string kindText(const vuzazo::TrueColourPlan& plan) {
  const std::string size = std::to_string(plan.width) + " x " + std::to_string(plan.height);
  if (plan.kind == vuzazo::TrueColourKind::Png) return "PNG " + size;
  return std::to_string(plan.dib.bitCount) + "-bit bitmap " + size;
}

// Decodes the candidate's block into rgba (resized to fit), as the module does.
vuzazo::ImageStatus decode(vuzazo::ByteSource& source, uint32_t offset, vuzazo::TrueColourPlan* plan,
                           std::vector<uint8_t>* rgba) {
  vuzazo::ImageStatus status = vuzazo::probeTrueColour(source, offset, plan);
  if (status != vuzazo::ImageStatus::Ok) return status;
  uint32_t bytes = 0;
  if (!vuzazo::trueColourPictureBytes(*plan, &bytes)) return vuzazo::ImageStatus::TooLarge;
  rgba->assign(bytes, 0);
  // A plan may ask for no working memory; one byte then keeps data() from being null, as it may be
  // for an empty vector.
  std::vector<uint8_t> work(plan->workBytes ? plan->workBytes : 1);
  const vuzazo::PictureView picture{rgba->data(), plan->width, plan->height};
  return vuzazo::decodeTrueColour(source, offset, *plan, work.data(), static_cast<uint32_t>(work.size()), picture);
}

}  // namespace

std::string trueColourSourceLine(const std::vector<uint8_t>& file, uint32_t imageOffset) {
  // The entry count is loaded directly from bytes 4 and 5 below, without going through the
  // source's own checks, so the header must be present first.
  if (file.size() < kIconHeaderSize) return "";
  vuzazo::BufferSource source(file.data(), file.size());
  vuzazo::TrueColourCandidates candidates;
  vuzazo::listTrueColourCandidates(source, vuzazo::loadU16(file.data() + kEntryCountOffset), &candidates);

  std::string triedFirst;
  for (uint32_t i = 0; i < candidates.count; ++i) {
    const vuzazo::TrueColourCandidate& c = candidates.items[i];
    vuzazo::TrueColourPlan plan;
    std::vector<uint8_t> rgba;
    const vuzazo::ImageStatus status = decode(source, c.imageOffset, &plan, &rgba);
    if (status != vuzazo::ImageStatus::Ok) {
      // Two failures build up as "entry 0 (corrupt), entry 2 (too large)", with the separator
      // added only from the second on.
      triedFirst += (triedFirst.empty() ? "" : ", ") + std::string("entry ") + std::to_string(c.entry) + " (" +
                    statusText(status) + ")";
      continue;
    }
    // The offset is compared only after decoding, so a failing candidate is noted wherever it
    // lies, while one that decodes at another offset is passed over without a note.
    if (c.imageOffset != imageOffset) continue;

    // The view points into rgba, so laying the picture over white changes the very bytes the
    // reduction reads below and has to come before it.
    const vuzazo::PictureView picture{rgba.data(), plan.width, plan.height};
    vuzazo::layOverWhite(picture);
    // This product cannot wrap: decode succeeded, so four times as many bytes already fitted in 32
    // bits.
    const uint32_t pixels = plan.width * plan.height;
    std::vector<uint8_t> work(vuzazo::reductionWorkBytes(pixels));
    std::vector<uint8_t> indices(pixels);
    vuzazo::ReducedPalette palette;
    vuzazo::ReductionResult result;
    // A work size of 0 counts as failure before the reduction runs. The indices are needed only
    // for the call; the line uses just the counts.
    if (work.empty() || !vuzazo::reduceColours(rgba.data(), pixels, work.data(), static_cast<uint32_t>(work.size()),
                                               &palette, indices.data(), &result))
      return "";
    std::string line = "source: entry " + std::to_string(c.entry) + ", " + kindText(plan) + ", " +
                       std::to_string(result.distinctColours) + (result.distinctColours == 1 ? " colour" : " colours");
    // An inexact result reads, for example, "5000 colours reduced to 256", and an exact one "12
    // colours, exact".
    line += result.exact ? ", exact" : " reduced to " + std::to_string(palette.size);
    if (!triedFirst.empty()) line += "; tried first: " + triedFirst;
    return line;
  }
  return "";
}

}  // namespace icohost
