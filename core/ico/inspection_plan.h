// What inspection makes of the chosen image once its bitmap header is read: whether
// the header is acceptable, and the record values that follow from the image's
// depth (data type, bits per pixel, colour count, the two file offsets). Also the
// turning of a stored colour table into logical palette entries and the white
// index. Pure arithmetic.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ico/ico_layout.h"
#include "core/ico/image_choice.h"

namespace vuzazo {

enum class HeaderVerdict {
  Accepted,
  BadSize,         // biSize is not 40 (also what an empty choice reads at offset 0)
  OnlyTrueColour,  // nothing chosen, but true-colour entries were passed over
};

// Judges the 40 bytes read at the chosen offset. With nothing chosen they are the
// file's own first bytes, whose reserved and type words never read as 40.
HeaderVerdict judgeBitmapHeader(const ImageChoice& choice, const BitmapHeader& header);

struct InspectionPlan {
  IcoDepth depth = IcoDepth::Unsupported;
  int32_t dataType = 0;       // DT_INDEXED256, DT_INDEXED16 or DT_BLACKWHITE
  int32_t bitsPerPixel = 0;   // of the rows the host receives: 8, 8 or 1
  uint32_t colorCount = 0;    // the record's colorCount and the palette's entries: 256, 16, or 0 (the host's palette)
  uint32_t tableEntries = 0;  // colour table entries stored in the file: colorCount, or fewer as biClrUsed says
  uint32_t paletteOffset = 0;
  uint32_t pixelOffset = 0;
};

// The depth comes from biBitCount when that is 1, 4 or 8, and from the chosen
// colour count when biBitCount is 0. A 4- or 8-bit table as short as biClrUsed
// says (storedTableEntries) moves the pixels up; the palette keeps its 16 or 256
// entries, black past the stored ones. False when the image is of a depth the
// module does not read, or its offsets would not fit in 32 bits.
bool planInspection(const ChosenImage& chosen, uint16_t biBitCount, uint32_t clrUsed, InspectionPlan* plan);

// The logical palette block inspection hands to CreatePalette: version, count,
// then red, green, blue, flags per entry. Inspection allocates it with room to spare.
constexpr size_t kLogPaletteVersion = 0;
constexpr size_t kLogPaletteCount = 2;
constexpr size_t kLogPaletteEntries = 4;  // kPaletteEntrySize bytes each
constexpr uint16_t kLogPaletteVersion300 = 0x300;

// Converts n stored colour table entries (blue, green, red, reserved) into n
// palette entries (red, green, blue, flags = the stored reserved byte) and returns
// the white index by the white rule (tableWhiteIndex, white_entry.h).
// n is at most 256, the largest table the module reads.
uint8_t convertColourTable(const uint8_t* stored, uint32_t n, uint8_t* entries);

}  // namespace vuzazo
