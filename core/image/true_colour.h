// A true-colour image block of an icon, whichever kind it is: a PNG (known by its
// signature) or a 16-, 24- or 32-bit bitmap, and where asked a 1-, 4- or 8-bit
// uncompressed bitmap decoded the same way. One probe and one decode over the two
// readers, so inspection, decoding and the chooser treat them alike.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/image/dib_reader.h"
#include "core/image/image_status.h"
#include "core/image/picture.h"
#include "core/image/png_reader.h"

namespace vuzazo {

enum class TrueColourKind : uint8_t { Png, Dib };

struct TrueColourPlan {
  TrueColourKind kind = TrueColourKind::Dib;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t workBytes = 0;  // the reader's working memory, besides the picture
  PngPlan png;             // when kind is Png
  DibPlan dib;             // when kind is Dib
};

// Reads the first bytes of the block at offset and, for a PNG or a bitmap of 16,
// 24 or 32 bits, its header. Unsupported for any other block (a 1-, 4- or 8-bit
// bitmap among them unless depths says WithIndexed), TooLarge past
// kMaxTrueColourSide.
ImageStatus probeTrueColour(ByteSource& source, uint32_t offset, TrueColourPlan* plan,
                            DibDepths depths = DibDepths::TrueColour);

// A plan of a 1-, 4- or 8-bit bitmap (probed WithIndexed).
inline bool planIsIndexed(const TrueColourPlan& plan) {
  return plan.kind == TrueColourKind::Dib && plan.dib.bitCount <= 8;
}

// Decodes the block at offset, read again from its start, into picture (the
// plan's size, RGBA) with work of at least plan.workBytes bytes.
ImageStatus decodeTrueColour(ByteSource& source, uint32_t offset, const TrueColourPlan& plan, uint8_t* work,
                             uint32_t workBytes, PictureView picture);

// The picture's bytes, width * height * 4; false when that does not fit in 32 bits
// (never for a plan that probed Ok).
bool trueColourPictureBytes(const TrueColourPlan& plan, uint32_t* bytes);

}  // namespace vuzazo
