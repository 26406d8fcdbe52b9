// The decoder's rows: the sizes of one decoding's single block, and the turning of
// one stored row into the host's form with the transparency mask applied.
#pragma once
#include <cstdint>

namespace vuzazo {

// How a record's data type is decoded: codes 4 and 8 as themselves, every other
// code as black and white.
enum class RowKind { Indexed256, Indexed16, BlackWhite };
RowKind rowKindFor(int32_t dataType);

// One decoding's geometry. The block is laid out as a row area of U + S bytes
// followed by the mask area of H * M bytes.
struct DecodeLayout {
  RowKind kind = RowKind::BlackWhite;
  uint32_t colourRow = 0;    // S: bytes of one stored colour row
  uint32_t unpackArea = 0;   // U: room in front of the stored row for unpacking
  uint32_t maskRow = 0;      // M: bytes of one stored mask row
  uint32_t rowArea = 0;      // U + S: where the mask area starts in the block
  uint32_t bitmapBytes = 0;  // H * S: the colour bitmap in the file
  uint32_t maskBytes = 0;    // H * M: the whole mask, read at once
  uint32_t blockSize = 0;    // U + S + H * M
};

// The widest row the size formulas take without wrapping; a wider record cannot
// be held by a 32-bit module in any case.
constexpr uint32_t kMaxDecodeWidth = 0x3FFFFFF0u;

// False when the record's width and height give sizes that do not fit in 32 bits.
// Width and height come from the host's record, so they may be anything.
bool planDecode(int32_t dataType, uint32_t width, uint32_t height, DecodeLayout* layout);

// Bit x of a packed mask row: bit 7 - (x mod 8) of byte x div 8. A bit past the
// row's bytes reads as clear.
inline bool maskBit(const uint8_t* maskRow, uint32_t maskBytes, uint32_t x) {
  const uint32_t byte = x / 8;
  if (byte >= maskBytes) return false;
  return (maskRow[byte] >> (7 - (x % 8))) & 1u;
}

// Every byte x of row[0 .. count) whose mask bit x is set becomes the white index.
void paintTransparent(uint8_t* row, uint32_t count, const uint8_t* maskRow, uint32_t maskBytes, uint8_t white);

// Unpacks the s packed 4-bit bytes at area + s into 2s bytes at area, high nibble
// first. Writing forward from byte 0 never overwrites a packed byte not yet read.
void unpackNibbles(uint8_t* area, uint32_t s);

// ORs row byte j with mask byte j for j below both lengths: a transparent pixel
// takes colour 1.
void orMask(uint8_t* row, uint32_t s, const uint8_t* maskRow, uint32_t maskBytes);

// Converts the stored row in `area` (at area + U, as the decoder reads it) into
// the host's row at area. `area` holds layout.rowArea bytes.
void convertToHostRow(const DecodeLayout& layout, uint8_t* area, const uint8_t* maskRow, uint8_t white);

}  // namespace vuzazo
