// How the chooser reads one icon straight from the open file before it draws it:
// the directory entry, the stored bitmap header, then the rest of the image block.
// The chooser reports nothing and takes whatever a read gives: a block read short
// is drawn from the zeros it was allocated with. Platform-free, over a ByteSource,
// so that the reads meet a hostile file in a fuzzer as they do in the dialog.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/dialogs/chooser_image.h"
#include "core/ico/ico_layout.h"

namespace vuzazo {

struct IconStart {
  uint8_t header[kBitmapHeaderSize];  // as read; zeros past a short read
  IconBlockPlan plan;
};

// Seeks to 0, then to directory entry `index`, reads it, seeks to its image and
// reads the image's 40-byte header, and plans the block from both. False, and
// nothing to draw, when the entry cannot be read or the image cannot be reached;
// otherwise start->plan.drawable says whether the icon is drawn.
bool readIconStart(ByteSource& file, int32_t index, IconStart* start);

// Fills a zero-filled block of start.plan.blockLength bytes: the header read
// before, then the rest of the image block from where the file stands.
void readIconBlock(ByteSource& file, const IconStart& start, uint8_t* block);

}  // namespace vuzazo
