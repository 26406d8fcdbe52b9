// How the chooser draws one icon straight from the file: what to read for it, and
// how the block read is made ready for a device-independent bitmap draw (the
// header made to describe what is drawn, transparent pixels painted in the white
// index). A 16- or 256-colour icon whose table has no white entry has no index to
// paint its transparent pixels with: it is drawn instead as a 24-bit bitmap laid
// over white, as true-colour icons are. Platform-free, so that the bytes of a
// hostile file meet this code in a native test or a fuzzer before they meet the
// dialog.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ico/ico_layout.h"
#include "core/ico/icon_directory.h"
#include "core/ico/white_entry.h"  // chooserWhiteIndex, the white rule

namespace vuzazo {

struct IconBlockPlan {
  bool drawable;          // false: the icon's place stays empty (still framed)
  IcoDepth depth;         // the shared depth rule over the stored biBitCount and the colour count
  uint32_t width;         // W, bWidth
  uint32_t height;        // H, bHeight
  uint32_t colorRow;      // S of the depth (the chooser's formulas)
  uint32_t maskRow;       // S1
  uint32_t tableEntries;  // N, the table drawn: 2, 16 or 256
  // The entries the file stores: biClrUsed where it shortens a 4- or 8-bit
  // table, else N. The block keeps room for all N, the missing ones black, so the
  // colour bitmap stands at the same place in the block either way; in the file
  // it follows the stored entries.
  uint32_t storedEntries;
  uint32_t bitmapOffset;  // 40 + 4N: the colour bitmap, from the block's start
  uint32_t maskOffset;    // bitmapOffset + H * S
  uint32_t blockLength;   // 40 + 4N + 2 H S
  // The bitmap drawn over white, in a block of its own: the 40-byte header, then
  // H bottom-up rows of 3 W bytes padded to 4.
  uint32_t whiteRow;
  uint32_t whiteLength;
};

// Decides from the directory entry and the image's stored bitmap header (its 40
// bytes as read, zeros past a short read) whether and how the icon is drawn. Not
// drawn: a header whose size is not 40 (a compressed image), a depth the shared
// rule refuses (true colour, an unknown colour count), a width or height of 0.
IconBlockPlan planIconBlock(const DirectoryEntry& entry, const uint8_t (&header)[kBitmapHeaderSize]);

// Makes a block of plan.blockLength bytes (as readIconBlock fills it, zeros
// where the file ran short) ready to draw: our copy of the
// header says 1 plane, the depth's bit count, the width W and the height 2 H, no
// compression and a full colour table, so the draw reads exactly the block's
// bytes; then every pixel whose mask bit is set takes the white index (4 and 8
// bits), or its bit is set (1 bit). Returns false, changing nothing, when the
// plan is not drawable or the block is smaller than the plan says.
bool prepareIconBlock(const IconBlockPlan& plan, uint8_t* block, size_t size);

// Whether a block read for the plan is drawn over white instead: a 4- or 8-bit
// image none of whose stored entries is white, with at least one of its W x H
// pixels transparent. Any other block is drawn as prepareIconBlock makes it (1
// bit included: its transparent pixels take index 1, the white of the host's own
// two colours).
bool drawsOverWhite(const IconBlockPlan& plan, const uint8_t* block, size_t size);

// Writes the bitmap of plan.whiteLength bytes drawn over white from a block read
// for the plan (not prepared): a transparent pixel white, an opaque one its
// table entry, black past the stored entries. The block is only read. False,
// writing nothing, when the plan is not drawable or either block is smaller than
// the plan says.
bool writeOverWhiteDib(const IconBlockPlan& plan, const uint8_t* block, size_t size, uint8_t* dib, size_t dibSize);

}  // namespace vuzazo
