// One true-colour image of an icon made ready for a host that takes 256 colours:
// decoded, laid over white and reduced, all inside one block of working memory
// that is sized from the probe before decoding starts. Inspection does this to
// make the palette; decoding maps the image again to that palette, or, where it
// cannot read the palette back, reduces it again, which gives the same palette and
// indices because the reduction is deterministic.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/image/colour_reduction.h"
#include "core/image/image_status.h"
#include "core/image/true_colour.h"

namespace vuzazo {

// Where each part lies in the one block: the RGBA picture (and, once it is
// mapped, one palette index per pixel over its first bytes), `extra` bytes for
// the caller (decoding's row), then the reader's work and, in the same bytes
// once the picture is decoded, the reduction's. Each part starts on a 16-byte
// boundary.
struct TrueColourWork {
  uint32_t readerAt = 0;
  uint32_t pictureAt = 0;
  uint32_t indicesAt = 0;
  uint32_t reductionAt = 0;
  uint32_t reductionBytes = 0;
  uint32_t extraAt = 0;
  uint32_t totalBytes = 0;
};

// False when the block would not fit in 32 bits.
bool planTrueColourWork(const TrueColourPlan& plan, uint32_t extra, TrueColourWork* work);

// Decodes the block at offset with the plan its probe gave, lays it over white
// and reduces it, in `block` (work.totalBytes bytes); the indices at
// work.indicesAt only when withIndices (inspection needs the palette alone). Ok,
// or how the decoding ended; NoMemory when the reduction found its work too small.
ImageStatus reduceTrueColourImage(ByteSource& file, uint32_t offset, const TrueColourPlan& plan,
                                  const TrueColourWork& work, uint8_t* block, bool withIndices, ReducedPalette* palette,
                                  ReductionResult* result);

// The same decoding, but each pixel then takes its nearest entry of a palette
// already made (rgb, all 256 entries) instead of a palette being chosen: over the
// palette reduceTrueColourImage made, the same indices, in the same block.
ImageStatus mapTrueColourImage(ByteSource& file, uint32_t offset, const TrueColourPlan& plan,
                               const TrueColourWork& work, uint8_t* block, const uint8_t (*rgb)[3]);

}  // namespace vuzazo
