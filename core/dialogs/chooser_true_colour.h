// How the chooser draws a true-colour icon (a PNG, or a bitmap of 16, 24 or 32
// bits): what part of the picture is drawn, one block that holds everything the
// drawing needs (the reader's work, the RGBA picture, the bitmap handed to the
// draw), and the bitmap made from the picture once it lies over white.
//
// The place of an icon in the row is the directory's W x H; the image's own
// header may say another size. The chooser draws from the image's top-left as
// much of it as the place holds and the image has: min(W, width) x min(H, height).
//
// The bitmap is a bottom-up 24-bit BI_RGB one, which every version of Windows
// draws. Platform-free, so that a native test or a fuzzer reaches all of it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ico/ico_layout.h"
#include "core/ico/icon_directory.h"
#include "core/image/picture.h"
#include "core/image/true_colour.h"

namespace vuzazo {

constexpr uint32_t kTrueColourDibBits = 24;

struct TrueColourIconPlan {
  bool drawable = false;    // false: the place stays empty (still framed)
  uint32_t drawWidth = 0;   // min(W, image width)
  uint32_t drawHeight = 0;  // min(H, image height)
  // The block, in this order: the reader's work, the picture, the bitmap header
  // and the bitmap's rows.
  uint32_t workBytes = 0;      // from offset 0
  uint32_t pictureOffset = 0;  // image width * height * 4 bytes
  uint32_t pictureBytes = 0;
  uint32_t dibOffset = 0;    // the 40-byte header, then the rows
  uint32_t dibRowBytes = 0;  // drawWidth * 3, padded to 4
  uint32_t blockLength = 0;
};

// From the directory entry and what probeTrueColour said of the entry's block
// (its plan, given only when the probe was Ok). Not drawable when the directory
// says a width or height of 0 (its place stays empty), or when the
// block would not fit in 32 bits.
TrueColourIconPlan planTrueColourIcon(const DirectoryEntry& entry, const TrueColourPlan& probe);

// Writes the 40-byte header of a bottom-up 24-bit BI_RGB bitmap of w x h whose
// rows are rowBytes long. Every bitmap the chooser draws over white has one.
void writeDib24Header(uint8_t* header, uint32_t w, uint32_t h, uint32_t rowBytes);

// The picture in the block of a drawable plan; its pixels are the image's.
PictureView trueColourIconPicture(const TrueColourIconPlan& plan, const TrueColourPlan& probe, uint8_t* block);

// Writes the bitmap (header and rows) into the block from the picture already
// laid over white: drawWidth x drawHeight from its top-left, blue, green, red,
// the bottom row first, padding 0. Touches nothing before dibOffset. False,
// writing nothing, when the plan is not drawable, the block is smaller than the
// plan says or the picture is not the one the plan was made for.
bool writeTrueColourDib(const TrueColourIconPlan& plan, const TrueColourPlan& probe, uint8_t* block, size_t size);

}  // namespace vuzazo
