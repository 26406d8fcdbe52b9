#include "core/ico/row_convert.h"

#include <cstring>

#include "core/common/checked.h"
#include "core/interface/image_file_info.h"
#include "core/ico/ico_layout.h"

// The conversion's steps stay out of line: inlined into their callers they make
// each call save and restore most registers, a cost as large as an opaque row's
// whole conversion. Both lanes' compilers take the attribute.
#define VUZAZO_ROW_STEP __attribute__((noinline))

namespace vuzazo {

RowKind rowKindFor(int32_t dataType) {
  if (dataType == info::DT_INDEXED256) return RowKind::Indexed256;
  if (dataType == info::DT_INDEXED16) return RowKind::Indexed16;
  return RowKind::BlackWhite;
}

bool planDecode(int32_t dataType, uint32_t width, uint32_t height, DecodeLayout* layout) {
  if (width > kMaxDecodeWidth) return false;
  DecodeLayout l;
  l.kind = rowKindFor(dataType);
  switch (l.kind) {
    case RowKind::Indexed256:
      l.colourRow = rowSize8(width);
      l.unpackArea = 0;
      break;
    case RowKind::Indexed16:
      l.colourRow = rowSize4(width);
      l.unpackArea = l.colourRow;
      break;
    case RowKind::BlackWhite:
      l.colourRow = rowSize1(width);
      l.unpackArea = 0;
      break;
  }
  l.maskRow = maskRowSize(width);
  if (!checkedAdd(l.unpackArea, l.colourRow, &l.rowArea)) return false;
  if (!checkedMul(height, l.colourRow, &l.bitmapBytes)) return false;
  if (!checkedMul(height, l.maskRow, &l.maskBytes)) return false;
  if (!checkedAdd(l.rowArea, l.maskBytes, &l.blockSize)) return false;
  *layout = l;
  return true;
}

namespace {

// Each packed 4-bit byte as the two bytes it unpacks to, high nibble first.
struct NibblePairs {
  uint8_t pair[256][2];
  constexpr NibblePairs() : pair() {
    for (unsigned b = 0; b < 256; ++b) {
      pair[b][0] = static_cast<uint8_t>(b >> 4);
      pair[b][1] = static_cast<uint8_t>(b & 0x0f);
    }
  }
};
constexpr NibblePairs kNibblePairs;

// Each mask byte as eight byte masks in pixel order: 0xFF where its bit is set.
struct ByteMasks {
  uint8_t mask[256][8];
  constexpr ByteMasks() : mask() {
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned k = 0; k < 8; ++k) mask[b][k] = ((b >> (7 - k)) & 1u) ? 0xFF : 0x00;
  }
};
constexpr ByteMasks kByteMasks;

// Four mask bytes in whatever order the machine loads them: enough to tell a
// clear word.
inline uint32_t nativeWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Thirty-two mask bits, the first pixel's in bit 31.
inline uint32_t maskWord(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Sets n (1 to 32) bytes to `white` with a few overlapping stores: a library
// memset of a length not known in advance costs more than the rest of the row.
inline void fillRun(uint8_t* p, uint32_t n, uint8_t white) {
  const uint64_t eight = 0x0101010101010101ull * white;
  if (n >= 8) {
    for (uint32_t i = 0; i + 8 <= n; i += 8) std::memcpy(p + i, &eight, 8);
    std::memcpy(p + n - 8, &eight, 8);
  } else if (n >= 4) {
    const uint32_t four = static_cast<uint32_t>(eight);
    std::memcpy(p, &four, 4);
    std::memcpy(p + n - 4, &four, 4);
  } else {
    for (uint32_t i = 0; i < n; ++i) p[i] = white;
  }
}

// Paints the pixels that the set bits of a word name, the first pixel's in bit 31,
// a run of neighbouring set bits at a time: transparent pixels come in stretches
// (the outside of a shape), rarely alone. The leading set bit starts the leftmost
// run left; the leading set bits of what follows it shifted to the top, inverted,
// give its length (bits is not 0, as __builtin_clz needs; both lanes' compilers
// have it).
inline void paintBits(uint8_t* p, uint32_t bits, uint8_t white) {
  do {
    const unsigned start = static_cast<unsigned>(__builtin_clz(bits));
    const uint32_t after = ~(bits << start);
    const unsigned length = after == 0 ? 32 - start : static_cast<unsigned>(__builtin_clz(after));
    fillRun(p + start, length, white);
    const unsigned end = start + length;
    bits = end == 32 ? 0 : bits & (0xFFFFFFFFu >> end);
  } while (bits);
}

// The bits of the last `rest` (1 to 31) pixels of a row, at the front of `m`, as
// the front of a word. A mask row as the file stores it is whole words long; a
// shorter one is read only up to its end, `maskLeft` bytes from `m`.
VUZAZO_ROW_STEP uint32_t shortLastWord(const uint8_t* m, uint32_t rest) {
  uint32_t bits = 0;
  for (uint32_t i = 0; i < (rest + 7) / 8; ++i) bits |= static_cast<uint32_t>(m[i]) << (24 - 8 * i);
  return bits;
}
inline uint32_t lastWord(const uint8_t* m, uint32_t rest, uint32_t maskLeft) {
  const uint32_t bits = maskLeft >= 4 ? maskWord(m) : shortLastWord(m, rest);
  return bits & (0xFFFFFFFFu << (32 - rest));
}

// The painting of a row from the first word with a set bit on: the words from m
// up to wordsEnd, then the last `rest` pixels.
VUZAZO_ROW_STEP void paintFrom(uint8_t* p, const uint8_t* m, const uint8_t* wordsEnd, uint32_t rest, uint32_t maskLeft,
                               uint8_t white) {
  for (; m != wordsEnd; m += 4, p += 32, maskLeft -= 4) {
    const uint32_t bits = maskWord(m);
    if (bits == 0) continue;
    if (bits == 0xFFFFFFFFu) {
      std::memset(p, white, 32);
      continue;
    }
    // A mixed word, eight pixels at a time, each byte taken from the row or the
    // white index as its mask byte says: the same cost however the bits lie.
    const uint64_t whites = 0x0101010101010101ull * white;
    for (unsigned i = 0; i < 4; ++i) {
      const uint8_t byte = m[i];
      if (byte == 0) continue;
      uint64_t pixels, select;
      std::memcpy(&pixels, p + 8 * i, 8);
      std::memcpy(&select, kByteMasks.mask[byte], 8);
      pixels ^= (pixels ^ whites) & select;
      std::memcpy(p + 8 * i, &pixels, 8);
    }
  }
  // The last word's pixels end inside it, so it is painted by runs, never past
  // the row.
  if (rest == 0) return;
  const uint32_t bits = lastWord(m, rest, maskLeft);
  if (bits != 0) paintBits(p, bits, white);
}

}  // namespace

VUZAZO_ROW_STEP void paintTransparent(uint8_t* row, uint32_t count, const uint8_t* maskRow, uint32_t maskBytes,
                                      uint8_t white) {
  // Pixels whose bit would lie past the mask row stay as they are.
  uint32_t limit = count;
  if (count != 0 && maskBytes <= (count - 1) / 8) limit = maskBytes * 8;
  // Most of an icon is opaque, so the clear words in front are skipped first, at
  // one load and one test for 32 pixels (a clear word is clear in either byte
  // order), with nothing else held; a wholly opaque row ends there.
  const uint8_t* m = maskRow;
  const uint8_t* const wordsEnd = maskRow + 4 * (limit / 32);
  while (m != wordsEnd && nativeWord(m) == 0) m += 4;
  const uint32_t rest = limit % 32;
  const uint32_t maskLeft = maskBytes - static_cast<uint32_t>(m - maskRow);
  if (m == wordsEnd) {
    if (rest == 0) return;
    // A mask row shorter than its last word is left to paintFrom, read bytewise.
    if (maskLeft >= 4 && (maskWord(m) & (0xFFFFFFFFu << (32 - rest))) == 0) return;
  }
  paintFrom(row + 8 * (m - maskRow), m, wordsEnd, rest, maskLeft, white);
}

VUZAZO_ROW_STEP void unpackNibbles(uint8_t* area, uint32_t s) {
  // Packed byte j becomes bytes 2j and 2j + 1. Four packed bytes are read before
  // their eight bytes are written; those end at byte 2j + 7, short of the next
  // unread byte s + j + 4 while j + 4 <= s, so no packed byte is overwritten before
  // its turn.
  const uint8_t* in = area + s;
  uint8_t* out = area;
  uint32_t j = 0;
  for (; s - j >= 4; j += 4, in += 4, out += 8) {
    const uint8_t b0 = in[0], b1 = in[1], b2 = in[2], b3 = in[3];
    std::memcpy(out, kNibblePairs.pair[b0], 2);
    std::memcpy(out + 2, kNibblePairs.pair[b1], 2);
    std::memcpy(out + 4, kNibblePairs.pair[b2], 2);
    std::memcpy(out + 6, kNibblePairs.pair[b3], 2);
  }
  for (; j < s; ++j, ++in, out += 2) std::memcpy(out, kNibblePairs.pair[*in], 2);
}

void orMask(uint8_t* row, uint32_t s, const uint8_t* maskRow, uint32_t maskBytes) {
  const uint32_t n = s < maskBytes ? s : maskBytes;
  for (uint32_t j = 0; j < n; ++j) row[j] = static_cast<uint8_t>(row[j] | maskRow[j]);
}

namespace {

// A 4-bit row: unpacked in place, then painted.
VUZAZO_ROW_STEP void convertIndexed16(const DecodeLayout& layout, uint8_t* area, const uint8_t* maskRow,
                                      uint8_t white) {
  unpackNibbles(area, layout.colourRow);
  paintTransparent(area, 2 * layout.colourRow, maskRow, layout.maskRow, white);
}

}  // namespace

void convertToHostRow(const DecodeLayout& layout, uint8_t* area, const uint8_t* maskRow, uint8_t white) {
  switch (layout.kind) {
    case RowKind::Indexed256:
      paintTransparent(area, layout.colourRow, maskRow, layout.maskRow, white);
      break;
    case RowKind::Indexed16:
      convertIndexed16(layout, area, maskRow, white);
      break;
    case RowKind::BlackWhite:
      orMask(area, layout.colourRow, maskRow, layout.maskRow);
      break;
  }
}

}  // namespace vuzazo
