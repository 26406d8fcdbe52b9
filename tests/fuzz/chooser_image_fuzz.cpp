// The chooser's drawing preparation over an arbitrary byte string held in memory
// as if it were the open icon file: for every directory entry the string has room
// for, what the chooser does before it draws, through the chooser's own reads
// over a BufferSource. The entry is read at 6 + 16 i (the header is not tested,
// as the chooser does not test it), the 40-byte bitmap header at the entry's
// offset with zeros past the end, the block planned, read into a buffer of
// exactly its planned length (zeros where the string runs out) and prepared. The
// buffer has no slack, so a read or write past the planned length is caught; the
// results are checked against what preparation promises.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/dialogs/chooser_image.h"
#include "core/dialogs/chooser_read.h"
#include "core/ico/ico_layout.h"
#include "tests/common/icon_builder.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

// Enough entries to reach every image of any seed; more only repeats the work.
constexpr uint32_t kMaxEntries = 16;

void writeSeeds(const std::string& dir) {
  using fixtures::buildIcon;
  using fixtures::makeImage;
  fixtures::IconImage a = makeImage(32, 32, 16);
  for (unsigned i = 0; i < a.mask.size(); i += 5) a.mask[i] = 1;
  a.palette[9] = {255, 255, 255, 0};
  fixtures::IconImage b = makeImage(30, 7, 0);
  for (unsigned i = 0; i < b.mask.size(); i += 3) b.mask[i] = 1;
  fixtures::IconImage c = makeImage(17, 5, 2);
  for (unsigned i = 0; i < c.mask.size(); i += 2) c.mask[i] = 1;
  writeSeed(dir, "three-depths.ico", buildIcon({a, b, c}));
  fixtures::IconImage odd = makeImage(33, 3, 16);  // S4 with padding nibbles
  odd.mask.assign(odd.mask.size(), 1);
  writeSeed(dir, "odd-width-all-transparent.ico", buildIcon({odd}));
  fixtures::IconImage t = makeImage(8, 8, 0);
  t.entryBitCount = 32;
  t.biBitCount = 32;
  writeSeed(dir, "true-colour-and-8.ico", buildIcon({t, makeImage(16, 16, 8)}));
  fixtures::IconImage disagree = makeImage(12, 12, 16);
  disagree.biBitCount = 8;
  writeSeed(dir, "count-disagrees.ico", buildIcon({disagree}));
  // Cut inside the second image: the chooser draws it from zeros.
  std::vector<uint8_t> cut = buildIcon({makeImage(4, 4, 16), makeImage(40, 40, 0)});
  cut.resize(cut.size() - 900);
  writeSeed(dir, "cut-short.ico", cut);
  writeSeed(dir, "largest.ico", buildIcon({makeImage(255, 255, 2)}));
}

bool pixelTransparent(const uint8_t* maskRow, uint32_t x) { return (maskRow[x / 8] >> (7 - x % 8)) & 1; }

uint32_t pixelAt(IcoDepth depth, const uint8_t* row, uint32_t x) {
  switch (depth) {
    case IcoDepth::Bits8:
      return row[x];
    case IcoDepth::Bits4:
      return (x % 2) ? row[x / 2] & 0x0f : row[x / 2] >> 4;
    default:
      return (row[x / 8] >> (7 - x % 8)) & 1;
  }
}

void checkPlan(const IconDirEntry& entry, const uint8_t (&header)[kBitmapHeaderSize], const IconBlockPlan& plan) {
  if (!plan.drawable) return;
  check(loadU32(header + kBiSize) == kBitmapHeaderSize, "a header of another size drawn");
  check(entry.width != 0 && entry.height != 0, "an image without a size drawn");
  check(plan.width == entry.width && plan.height == entry.height, "size not the entry's");
  const uint32_t bits = bitsPerPixel(plan.depth);
  check(bits == 1 || bits == 4 || bits == 8, "drawn at a depth the chooser has no rows for");
  check(plan.tableEntries == (1u << bits), "colour table not of the depth");
  check(plan.colorRow % 4 == 0 && plan.maskRow % 4 == 0, "rows not whole words");
  check(uint64_t(plan.colorRow) * 8 >= uint64_t(plan.width) * bits, "colour row narrower than the image");
  check(uint64_t(plan.maskRow) * 8 >= plan.width, "mask row narrower than the image");
  check(plan.colorRow >= plan.maskRow, "S smaller than M");
  check(plan.bitmapOffset == kBitmapHeaderSize + 4 * plan.tableEntries, "bitmap offset");
  check(uint64_t(plan.maskOffset) == plan.bitmapOffset + uint64_t(plan.height) * plan.colorRow, "mask offset");
  check(uint64_t(plan.blockLength) == plan.bitmapOffset + 2ull * plan.height * plan.colorRow, "block length");
  check(uint64_t(plan.maskOffset) + uint64_t(plan.height) * plan.maskRow <= plan.blockLength, "mask past the block");
}

void checkPrepared(const IconBlockPlan& plan, const std::vector<uint8_t>& before, const uint8_t* after) {
  check(loadI32(after + kBiWidth) == int32_t(plan.width), "biWidth");
  check(loadI32(after + kBiHeight) == int32_t(2 * plan.height), "biHeight");
  check(loadU16(after + kBiPlanes) == 1, "biPlanes");
  check(loadU16(after + kBiBitCount) == bitsPerPixel(plan.depth), "biBitCount");
  check(loadU32(after + kBiCompression) == 0 && loadU32(after + kBiClrUsed) == 0, "compression or colours used");
  // The colour table and the mask are only read.
  check(std::memcmp(before.data() + kBitmapHeaderSize, after + kBitmapHeaderSize, 4 * plan.tableEntries) == 0,
        "colour table changed");
  check(std::memcmp(before.data() + plan.maskOffset, after + plan.maskOffset, plan.blockLength - plan.maskOffset) == 0,
        "mask half changed");

  const uint8_t* table = before.data() + kBitmapHeaderSize;
  const uint8_t white = chooserWhiteIndex(table, plan.tableEntries);
  check(white < plan.tableEntries, "white index outside the table");
  for (uint32_t i = 0; i < white; ++i)
    check(unsigned{table[4 * i]} + table[4 * i + 1] + table[4 * i + 2] != kWhiteSum, "a later white entry taken");

  for (uint32_t y = 0; y < plan.height; ++y) {
    const uint8_t* was = before.data() + plan.bitmapOffset + y * plan.colorRow;
    const uint8_t* row = after + plan.bitmapOffset + y * plan.colorRow;
    const uint8_t* mask = before.data() + plan.maskOffset + y * plan.maskRow;
    for (uint32_t x = 0; x < plan.width; ++x) {
      const uint32_t got = pixelAt(plan.depth, row, x);
      if (!pixelTransparent(mask, x)) {
        check(got == pixelAt(plan.depth, was, x), "an opaque pixel changed");
      } else if (plan.depth == IcoDepth::Bits1) {
        check(got == 1, "a transparent 1-bit pixel not set");
      } else {
        check(got == white, "a transparent pixel not in the white index");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BufferSource file(data, size);
  for (uint32_t i = 0; i < kMaxEntries; ++i) {
    // The chooser's own reads: the entry, the header at the entry's offset with
    // zeros past the end, the plan. An entry read short: nothing drawn there,
    // nor at any later entry.
    IconStart start;
    if (!readIconStart(file, static_cast<int32_t>(i), &start)) break;
    uint8_t entryBytes[kDirEntrySize];
    std::memcpy(entryBytes, data + dirEntryOffset(i), kDirEntrySize);
    const IconDirEntry entry = parseDirEntry(entryBytes);
    const IconBlockPlan& plan = start.plan;
    checkPlan(entry, start.header, plan);
    if (!plan.drawable) continue;

    // The block as the chooser reads it: whatever the file holds from the offset
    // on, zeros after, in a buffer of exactly the planned length.
    std::unique_ptr<uint8_t[]> block(new uint8_t[plan.blockLength]);
    std::memset(block.get(), 0, plan.blockLength);
    readIconBlock(file, start, block.get());
    const size_t offset = entry.imageOffset;
    const size_t held = offset < size ? size - offset : 0;
    const size_t copied = held < plan.blockLength ? held : plan.blockLength;
    check(copied == 0 || std::memcmp(block.get(), data + offset, copied) == 0, "the block is not the file's bytes");
    for (size_t k = copied; k < plan.blockLength; ++k) check(block[k] == 0, "the block's rest not zero");
    const std::vector<uint8_t> before(block.get(), block.get() + plan.blockLength);

    check(!prepareIconBlock(plan, block.get(), plan.blockLength - 1), "a block shorter than planned accepted");
    check(std::memcmp(before.data(), block.get(), plan.blockLength) == 0, "a refused block changed");
    check(prepareIconBlock(plan, block.get(), plan.blockLength), "a drawable block refused");
    checkPrepared(plan, before, block.get());
  }
  return 0;
}
