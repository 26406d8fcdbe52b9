// The images of an icon file that the module can open when its choice of image
// gives none it reads: every directory entry whose block is a PNG or a bitmap of
// 16, 24 or 32 bits, or an uncompressed 1-, 4- or 8-bit bitmap that the choice
// passed over (a 256 x 256 one, whose directory width reads 0, among them),
// whatever the directory's own bytes say, no larger than kMaxTrueColourSide by
// the block's own header. The larger area comes first (by the block's header, so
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
};

struct TrueColourCandidates {
  TrueColourCandidate items[kMaxTrueColourCandidates];
  uint32_t count = 0;
};

// Reads directory entries 0 to entryCount - 1 (each at its place after the file
// header) and probes each entry's block. An entry that cannot be read ends the
// list there. The list is in the order the entries are tried.
void listTrueColourCandidates(ByteSource& file, uint32_t entryCount, TrueColourCandidates* candidates);

// The one candidate of a file that begins with the PNG signature: the PNG at
// offset 0, when its header reads and its size is one the module opens. False,
// with an empty list, otherwise.
bool listWholePngCandidate(ByteSource& file, TrueColourCandidates* candidates);

}  // namespace vuzazo
