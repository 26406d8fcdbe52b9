// Structure-aware variants of an icon file. The plain mutator (icon_mutator.h)
// flips bytes where they lie; past a changed byte a PNG image fails its CRC and
// its zlib stream, so the PNG reader's later stages are reached only by the seeds
// themselves. Here the bytes are read as an icon first (header, directory, each
// image block: a bitmap header and its colour table, or a PNG's chunks), one field
// or chunk is given a value that matters, and the file is written back whole: a
// changed chunk gets its CRC again, a rewritten IDAT is inflated, its scanlines
// changed (a filter byte, a sample, the length) and deflated again, and a block
// that grows or shrinks moves the offsets of the blocks after it. Each variant is
// a pure function of (input, seed), so any one can be made again. Platform-free.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/kit/icon_mutator.h"

namespace fixtures {

// Where the parts of an icon file lie, as far as its bytes hold them.
struct PngChunkPlace {
  size_t at = 0;  // the length field's offset in the file
  uint32_t length = 0;
  std::string type;
};
struct ImagePlace {
  uint32_t entry = 0;                 // directory entry (0 for a bare PNG file)
  size_t offset = 0;                  // where the block starts
  size_t end = 0;                     // where the block ends (dwBytesInRes, or the file's end)
  bool png = false;                   // a PNG signature at the offset
  std::vector<PngChunkPlace> chunks;  // whole chunks, in order
};
struct IconLayout {
  bool barePng = false;  // the file is a PNG itself, not an icon
  uint32_t entries = 0;  // directory entries held in full
  std::vector<ImagePlace> images;
};
IconLayout parseIconLayout(const std::vector<uint8_t>& bytes);

// One or two structure-aware mutations. The recipe is empty (and the bytes are
// the input's) when the input has nothing to aim at.
MutatedIcon mutateStructure(const std::vector<uint8_t>& input, uint64_t seed);

// For runs over many files: a fifth of the time (and always when the structure
// gives nothing to aim at) the plain mutateIcon, else mutateStructure.
MutatedIcon mutateIconStructured(const std::vector<uint8_t>& base, uint64_t seed, uint64_t index);

// Valid files of the shapes the kit builds, for structure-aware runs to start
// from: icons holding a PNG of every colour type and depth (the palette ones
// with tRNS too), interlaced and with the image data in many IDAT pieces, 256 x
// 256 as a PNG and as a 32-bit bitmap, and icons of many images of every kind.
std::vector<std::vector<uint8_t>> structureBaseFiles();

// A zlib stream inflated; false (and out empty) when it does not inflate to its
// end within a limit.
bool inflateZlib(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out);

}  // namespace fixtures
