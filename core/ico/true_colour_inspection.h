// Inspection of a file whose choice of image gives none the module reads but
// that holds true-colour images, or indexed ones the choice passed over (a
// 256 x 256 bitmap), or is one PNG: each candidate in turn is decoded, laid over
// white and reduced to 256 colours in working memory the platform lends for that
// attempt alone, and the first that decodes completely becomes a 256-colour
// record whose palette is the reduction's. The host has no true-colour data
// type, so this is how such an image reaches it.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/ico/inspection_walk.h"
#include "core/ico/true_colour_candidates.h"

namespace vuzazo {

// The failure a true-colour attempt that ended with status reports.
Failure trueColourFailureOf(ImageStatus status);

// Opens the first of the candidates (at least one) that decodes completely; when
// none does, or the attempts would decode more than kTrueColourPixelBudget
// pixels between them, reports the first one's failure. Same contract as inspectFile.
InspectionResult inspectTrueColour(ByteSource& file, InspectionPlatform& platform,
                                   const TrueColourCandidates& candidates);

}  // namespace vuzazo
