// How the chooser draws one icon straight from the file: what to read for it, and
// how the block read is made ready for a device-independent bitmap draw (the
// header made to describe what is drawn, transparent pixels painted in the white
// index). Platform-free, so that the bytes of a hostile file meet this code in a
// native test or a fuzzer before they meet the dialog.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ico/ico_layout.h"

namespace vuzazo {

struct IconBlockPlan {
  bool drawable;        // false: the icon's place stays empty (still framed)
  IcoDepth depth;       // the shared depth rule over the stored biBitCount and the colour count
  uint32_t width;       // W, bWidth
  uint32_t height;      // H, bHeight
  uint32_t colorRow;    // S of the depth (the chooser's formulas)
  uint32_t maskRow;     // S1
  uint32_t tableEntries;
  uint32_t bitmapOffset;  // 40 + 4N: the colour bitmap, from the block's start
  uint32_t maskOffset;    // bitmapOffset + H * S
  uint32_t blockLength;   // 40 + 4N + 2 H S: everything read from dwImageOffset on
};

// Decides from the directory entry and the image's stored bitmap header (its 40
// bytes as read, zeros past a short read) whether and how the icon is drawn. Not
// drawn: a header whose size is not 40 (a compressed image), a depth the shared
// rule refuses (true colour, an unknown colour count), a width or height of 0.
IconBlockPlan planIconBlock(const IconDirEntry& entry, const uint8_t (&header)[kBitmapHeaderSize]);

// The white index the chooser paints transparent pixels with: the first of the
// table's entries whose red + green + blue is 765, else the last entry (15 for 16
// colours, 255 for 256). table holds entries RGBQUADs.
uint8_t chooserWhiteIndex(const uint8_t* table, uint32_t entries);

// Makes a block of plan.blockLength bytes (its header and all after it as read
// from the file, zeros where the file ran short) ready to draw: our copy of the
// header says 1 plane, the depth's bit count, the width W and the height 2 H, no
// compression and a full colour table, so the draw reads exactly the block's
// bytes; then every pixel whose mask bit is set takes the white index (4 and 8
// bits), or its bit is set (1 bit). Returns false, changing nothing, when the
// plan is not drawable or the block is smaller than the plan says.
bool prepareIconBlock(const IconBlockPlan& plan, uint8_t* block, size_t size);

}  // namespace vuzazo
