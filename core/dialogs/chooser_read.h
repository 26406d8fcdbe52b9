// How the chooser reads one icon straight from the open file before it draws it:
// the directory entry, the stored bitmap header, then the rest of the image block;
// or, for an icon it does not draw that way, the block probed and decoded as a
// true-colour image.
// The chooser reports nothing and takes whatever a read gives: a block read short
// is drawn from the zeros it was allocated with. Platform-free, over a ByteSource,
// so that the reads meet a hostile file in a fuzzer as they do in the dialog.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/dialogs/chooser_image.h"
#include "core/dialogs/chooser_true_colour.h"
#include "core/ico/ico_layout.h"
#include "core/ico/icon_directory.h"

namespace vuzazo {

struct IconStart {
  DirectoryEntry entry;
  uint8_t header[kBitmapHeaderSize];  // as read; zeros past a short read
  IconBlockPlan plan;
};

struct TrueColourIconStart {
  uint32_t offset;       // the entry's dwImageOffset
  TrueColourPlan probe;  // what the block's own header says
  TrueColourIconPlan plan;
};

// Seeks to 0, then to directory entry `index`, reads it, seeks to its image and
// reads the image's 40-byte header, and plans the block from both. False, and
// nothing to draw, when the entry cannot be read or the image cannot be reached;
// otherwise start->plan.drawable says whether the icon is drawn.
bool readIconStart(ByteSource& file, int32_t index, IconStart* start);

// Fills a zero-filled block of start.plan.blockLength bytes: the header read
// before, then the rest of the image block from where the file stands (for a
// shortened table: its stored entries, zeros for the rest of the N, then the
// rows).
void readIconBlock(ByteSource& file, const IconStart& start, uint8_t* block);

// For an icon whose indexed plan is not drawable (an icon drawn as an indexed
// image never comes here): probes its block as a PNG or a 16-, 24- or 32-bit
// bitmap and plans the drawing. False, and the place left empty, for any other
// block, one the probe refuses, or a directory size of 0.
bool readTrueColourStart(ByteSource& file, const IconStart& start, TrueColourIconStart* trueColour);

// Decodes the block into a block of at least plan.blockLength bytes, lays the
// picture over white and writes the bitmap to draw at plan.dibOffset. False
// when the image does not decode completely: nothing is drawn then.
bool readTrueColourIcon(ByteSource& file, const TrueColourIconStart& trueColour, uint8_t* block, size_t size);

}  // namespace vuzazo
