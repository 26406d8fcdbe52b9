// The images of an icon file that the module can open when its choice of image
// gives none it reads: every directory entry whose block is a PNG or a bitmap of
// 16, 24 or 32 bits, or an uncompressed 1-, 4- or 8-bit bitmap that the choice
// passed over (a 256 x 256 one, whose directory width reads 0, among them),
// whatever the directory's own bytes say, no larger than kMaxTrueColourSide by
// the block's own header. A block is a candidate by what names it: the PNG
// signature and an IHDR chunk whose width and height are at most
// kMaxTrueColourSide, or a 40-byte bitmap header of a depth the fallback reads,
// bottom-up, no wider or taller than that. What the probe checks past that (the
// IHDR's CRC and its other fields, a width of 0, a PNG cut before its IHDR ends,
// bitfield masks cut short) is that candidate's damage: it stays in the list and
// fails when tried, as one broken in its pixels does, so a file whose only
// images are damaged is refused for that damage and not as no icon at all. Each
// block is listed once, at its first entry, however many entries point at it.
// The larger area comes first (by the block's header, so
// a 256 x 256 entry counts as 256); at equal area a true-colour image before an
// indexed one, which holds no more of the picture; then the earlier entry. A
// file that is one PNG (a favicon named .ico) has that image as its only
// candidate.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"
#include "core/image/true_colour.h"

namespace vuzazo {

// Only the best few are kept, in order: a file of many broken true-colour images
// cannot make the search try thousands of them, and a real icon holds a handful.
constexpr uint32_t kMaxTrueColourCandidates = 64;

struct TrueColourCandidate {
  uint32_t entry = 0;        // index in the directory
  uint32_t imageOffset = 0;  // dwImageOffset
  TrueColourKind kind = TrueColourKind::Dib;
  uint32_t width = 0;  // from the block's own header
  uint32_t height = 0;
  bool indexed = false;    // a 1-, 4- or 8-bit bitmap
  bool wholeFile = false;  // the file is this one PNG, at offset 0; entry means nothing
  // Ok for a block whose header probed whole; otherwise how its probe failed,
  // which is what trying it reports, without reading it again.
  ImageStatus damage = ImageStatus::Ok;
};

// The pixels the attempts of one inspection may decode between them, each
// attempt charged its whole area before it starts (a failure can come on the
// last row). Twice the largest image the module opens at all: the first
// candidate always fits, a broken 1024 x 1024 one still falls back to the next,
// and a real icon's fallbacks (a handful of images of 256 x 256 or less) never
// come near it; a file of many large, highly compressible broken images costs
// no more than two of them. A fixed number rather than one scaled by the
// file's largest candidate, so a file of many small images is not cut off
// after two of them either.
constexpr uint64_t kTrueColourPixelBudget = 2ull * kMaxTrueColourSide * kMaxTrueColourSide;

struct TrueColourCandidates {
  TrueColourCandidate items[kMaxTrueColourCandidates];
  uint32_t count = 0;
};

// Reads directory entries 0 to entryCount - 1 (each at its place after the file
// header) and probes each entry's block, unless an entry before it pointed at
// the same one (it is then already listed, or was the block just passed over).
// An entry that cannot be read ends the list there. The list is in the order
// the entries are tried.
void listTrueColourCandidates(ByteSource& file, uint32_t entryCount, TrueColourCandidates* candidates);

// The one candidate of a file that begins with the PNG signature: the PNG at
// offset 0, when its header reads and its size is one the module opens. False,
// with an empty list, otherwise.
bool listWholePngCandidate(ByteSource& file, TrueColourCandidates* candidates);

}  // namespace vuzazo
