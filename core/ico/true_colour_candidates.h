// The true-colour images of an icon file that the module can open when the file
// holds no 2-, 16- or 256-colour image it reads: every directory entry whose block
// is a PNG or a bitmap of 16, 24 or 32 bits, whatever the directory's own bytes
// say, no larger than kMaxTrueColourSide by the block's own header. The larger
// area comes first (by the block's header, so a 256 x 256 entry whose directory
// width reads 0 counts as 256), then the earlier entry. No <windows.h>.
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
  uint32_t width = 0;        // from the block's own header
  uint32_t height = 0;
};

struct TrueColourCandidates {
  TrueColourCandidate items[kMaxTrueColourCandidates];
  uint32_t count = 0;
};

// Reads directory entries 0 to entryCount - 1 (each at its place after the file
// header) and probes each entry's block. An entry that cannot be read ends the
// list there. The list is in the order the entries are tried.
void listTrueColourCandidates(ByteSource& file, uint32_t entryCount, TrueColourCandidates* candidates);

}  // namespace vuzazo
