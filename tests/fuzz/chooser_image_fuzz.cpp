// The chooser's drawing preparation over an arbitrary byte string held in memory
// as if it were the open icon file: for every directory entry the string has room
// for, what the chooser does before it draws, through the chooser's own reads
// over a BufferSource. The entry is read at 6 + 16 i (the header is not tested,
// as the chooser does not test it), the 40-byte bitmap header at the entry's
// offset with zeros past the end, the block planned, read into a buffer of
// exactly its planned length (zeros where the string runs out, and a table
// shortened by biClrUsed filled up with black) and prepared, or, for a 16- or
// 256-colour image with no white entry and a transparent pixel, made into the
// bitmap drawn over white in a buffer of exactly its planned length. No buffer
// has slack, so a read or write past the planned length is caught; the results
// are checked against what preparation and drawing over white promise.
//
// An entry not drawn that way goes the true-colour way: its block probed as a PNG
// or a 16-, 24- or 32-bit bitmap, decoded into one block of exactly the planned
// length (no slack here either), laid over white and made into the bitmap drawn.
// The bitmap must be the picture decoded a second time, laid over white by the
// rule worked out here, and cut to the smaller of the place and the image.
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
#include "core/dialogs/chooser_true_colour.h"
#include "core/image/true_colour.h"
#include "core/ico/ico_layout.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/recording_source.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/fuzz/damaged_icons.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/image_seeds.h"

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
  // No white entry, transparent pixels: drawn over white. Then tables shortened
  // by biClrUsed, with and without white among their entries.
  fixtures::IconImage noWhite16 = makeImage(20, 20, 16);
  fixtures::IconImage noWhite256 = makeImage(24, 24, 0);
  for (unsigned i = 0; i < noWhite16.mask.size(); i += 7) noWhite16.mask[i] = 1;
  for (unsigned i = 0; i < noWhite256.mask.size(); i += 3) noWhite256.mask[i] = 1;
  writeSeed(dir, "no-white.ico", buildIcon({noWhite16, noWhite256}));
  fixtures::IconImage short8 = makeImage(16, 16, 0);
  short8.biClrUsed = 5;
  short8.palette.resize(5);
  for (unsigned i = 0; i < short8.mask.size(); i += 4) short8.mask[i] = 1;
  fixtures::IconImage short4 = makeImage(9, 9, 16);
  short4.biClrUsed = 3;
  short4.palette.resize(3);
  short4.palette[1] = {255, 255, 255, 0};
  for (unsigned i = 0; i < short4.mask.size(); i += 2) short4.mask[i] = 1;
  writeSeed(dir, "short-table.ico", buildIcon({short8, short4}));
  // A 256-colour table with white and transparent pixels: prepared, not drawn over white.
  fixtures::IconImage white256 = makeImage(10, 10, 0);
  white256.palette[7] = {255, 255, 255, 0};
  for (unsigned i = 0; i < white256.mask.size(); i += 4) white256.mask[i] = 1;
  writeSeed(dir, "white-256.ico", buildIcon({white256}));

  // True colour: soft alpha, a mask, PNGs whose directory says their size, a
  // larger one, and 0 (256); a place wider than its image.
  fixtures::DibImage soft = fixtures::makeDib(16, 16, fixtures::DibKind::Rgb32Alpha);
  fixtures::DibImage masked = fixtures::makeDib(12, 10, fixtures::DibKind::Rgb24);
  masked.mask = fixtures::checkerMask(12, 10);
  fixtures::PngRecipe r = fixtures::pngRecipe(24, 24, fixtures::kPngRgbaType, 8);
  fixtures::fillPngSamples(r, 7);
  fixtures::IconEntry png = fixtures::pngEntry(fixtures::writePng(r), 24, 24);
  fixtures::IconEntry pngLarger = png;
  pngLarger.width = 40;
  pngLarger.height = 9;
  // Smooth, so that it deflates to well under the fuzzer's longest input.
  fixtures::PngRecipe big = fixtures::pngRecipe(256, 256, fixtures::kPngRgbaType, 8);
  for (size_t i = 0; i < size_t{256} * 256; ++i)
    for (size_t c = 0; c < 4; ++c)
      big.samples[4 * i + c] = static_cast<uint16_t>(c == 3 ? i % 256 : (i >> (4 * c)) % 256);
  fixtures::IconEntry wide = fixtures::entryFor(fixtures::makeDib(8, 8, fixtures::DibKind::Fields565));
  wide.width = 30;
  writeSeed(dir, "true-colour.ico",
            fixtures::buildIconFile({fixtures::entryFor(soft), fixtures::entryFor(masked), png, pngLarger, wide,
                                     fixtures::entryFor(makeImage(8, 8, 16))}));
  writeSeed(dir, "png-256.ico", fixtures::buildIconFile({fixtures::pngEntry(fixtures::writePng(big), 256, 256)}));
  for (const auto& seed : fuzz::imageSeeds()) writeSeed(dir, seed.first, seed.second);
  // Damaged blocks: the chooser draws what it can of them and nothing past them.
  for (const auto& seed : fuzz::damagedIconSeeds()) writeSeed(dir, seed.first, seed.second);
}

// Each channel over white, by the rule of laying over white.
uint8_t overWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// The true-colour way for one entry the indexed way does not draw.
void checkTrueColour(BufferSource& file, const IconStart& start) {
  TrueColourIconStart trueColour;
  if (!readTrueColourStart(file, start, &trueColour)) return;
  const TrueColourIconPlan& plan = trueColour.plan;
  const TrueColourPlan& probe = trueColour.probe;
  check(plan.drawable, "a start without a drawable plan");
  check(start.entry.width != 0 && start.entry.height != 0, "a place of size 0 drawn");
  check(
      probe.width >= 1 && probe.width <= kMaxTrueColourSide && probe.height >= 1 && probe.height <= kMaxTrueColourSide,
      "an image outside the sizes the readers take");
  check(plan.drawWidth == (start.entry.width < probe.width ? start.entry.width : probe.width) &&
            plan.drawHeight == (start.entry.height < probe.height ? start.entry.height : probe.height),
        "not clipped to the smaller of the place and the image");
  check(plan.pictureOffset >= plan.workBytes && uint64_t(plan.pictureOffset) + plan.pictureBytes <= plan.dibOffset &&
            uint64_t(plan.dibOffset) + kBitmapHeaderSize + uint64_t(plan.dibRowBytes) * plan.drawHeight <=
                plan.blockLength,
        "the block's parts overlap or run past it");

  std::unique_ptr<uint8_t[]> block(new uint8_t[plan.blockLength]);
  std::memset(block.get(), 0xA5, plan.blockLength);
  check(!readTrueColourIcon(file, trueColour, block.get(), plan.blockLength - 1), "a block shorter than planned");
  if (!readTrueColourIcon(file, trueColour, block.get(), plan.blockLength)) return;

  // The same image decoded again on its own, laid over white here.
  std::vector<uint8_t> work(probe.workBytes + 1);
  std::vector<uint8_t> rgba(plan.pictureBytes);
  const PictureView picture{rgba.data(), probe.width, probe.height};
  check(decodeTrueColour(file, trueColour.offset, probe, work.data(), probe.workBytes, picture) == ImageStatus::Ok,
        "decodes once, not twice");
  const uint8_t* dib = block.get() + plan.dibOffset;
  check(loadU32(dib + kBiSize) == kBitmapHeaderSize && loadI32(dib + kBiWidth) == int32_t(plan.drawWidth) &&
            loadI32(dib + kBiHeight) == int32_t(plan.drawHeight) && loadU16(dib + kBiPlanes) == 1 &&
            loadU16(dib + kBiBitCount) == 24 && loadU32(dib + kBiCompression) == 0 && loadU32(dib + kBiClrUsed) == 0,
        "the bitmap's header");
  for (uint32_t y = 0; y < plan.drawHeight; ++y) {
    const uint8_t* row = dib + kBitmapHeaderSize + size_t{plan.drawHeight - 1 - y} * plan.dibRowBytes;
    for (uint32_t x = 0; x < plan.drawWidth; ++x) {
      const uint8_t* p = rgba.data() + (size_t{y} * probe.width + x) * kRgbaSize;
      check(row[3 * x] == overWhite(p[2], p[3]) && row[3 * x + 1] == overWhite(p[1], p[3]) &&
                row[3 * x + 2] == overWhite(p[0], p[3]),
            "a drawn pixel is not the picture over white");
    }
    for (uint32_t k = 3 * plan.drawWidth; k < plan.dibRowBytes; ++k) check(row[k] == 0, "padding not 0");
  }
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
  const uint32_t clrUsed = loadU32(header + kBiClrUsed);
  check(plan.storedEntries == (bits > 1 && clrUsed > 0 && clrUsed < plan.tableEntries ? clrUsed : plan.tableEntries),
        "stored entries not biClrUsed's shortened table");
  check(plan.whiteRow % 4 == 0 && plan.whiteRow >= 3 * plan.width && plan.whiteRow < 3 * plan.width + 4,
        "over-white row");
  check(uint64_t(plan.whiteLength) == kBitmapHeaderSize + uint64_t(plan.whiteRow) * plan.height, "over-white length");
  check(plan.colorRow % 4 == 0 && plan.maskRow % 4 == 0, "rows not whole words");
  check(uint64_t(plan.colorRow) * 8 >= uint64_t(plan.width) * bits, "colour row narrower than the image");
  check(uint64_t(plan.maskRow) * 8 >= plan.width, "mask row narrower than the image");
  check(plan.colorRow >= plan.maskRow, "S smaller than M");
  check(plan.bitmapOffset == kBitmapHeaderSize + 4 * plan.tableEntries, "bitmap offset");
  check(uint64_t(plan.maskOffset) == plan.bitmapOffset + uint64_t(plan.height) * plan.colorRow, "mask offset");
  check(uint64_t(plan.blockLength) == plan.bitmapOffset + 2ull * plan.height * plan.colorRow, "block length");
  check(uint64_t(plan.maskOffset) + uint64_t(plan.height) * plan.maskRow <= plan.blockLength, "mask past the block");
}

bool anyWhite(const uint8_t* table, uint32_t entries) {
  for (uint32_t i = 0; i < entries; ++i)
    if (unsigned{table[4 * i]} + table[4 * i + 1] + table[4 * i + 2] == kWhiteSum) return true;
  return false;
}

bool anyTransparent(const IconBlockPlan& plan, const uint8_t* block) {
  for (uint32_t y = 0; y < plan.height; ++y)
    for (uint32_t x = 0; x < plan.width; ++x)
      if (pixelTransparent(block + plan.maskOffset + y * plan.maskRow, x)) return true;
  return false;
}

// The bitmap drawn over white, in a buffer of exactly its planned length: white
// where transparent, the table's entry where opaque (black past the stored ones).
void checkOverWhite(const IconBlockPlan& plan, const std::vector<uint8_t>& block) {
  check(plan.depth == IcoDepth::Bits4 || plan.depth == IcoDepth::Bits8, "over white at 1 bit");
  std::unique_ptr<uint8_t[]> dib(new uint8_t[plan.whiteLength]);
  check(!writeOverWhiteDib(plan, block.data(), block.size(), dib.get(), plan.whiteLength - 1),
        "an over-white bitmap shorter than planned accepted");
  check(writeOverWhiteDib(plan, block.data(), block.size(), dib.get(), plan.whiteLength), "over white refused");
  check(loadU32(dib.get() + kBiSize) == kBitmapHeaderSize && loadI32(dib.get() + kBiWidth) == int32_t(plan.width) &&
            loadI32(dib.get() + kBiHeight) == int32_t(plan.height) && loadU16(dib.get() + kBiPlanes) == 1 &&
            loadU16(dib.get() + kBiBitCount) == 24 && loadU32(dib.get() + kBiCompression) == 0 &&
            loadU32(dib.get() + kBiClrUsed) == 0,
        "the over-white bitmap's header");
  const uint8_t* table = block.data() + kBitmapHeaderSize;
  for (uint32_t y = 0; y < plan.height; ++y) {
    const uint8_t* pixels = block.data() + plan.bitmapOffset + y * plan.colorRow;
    const uint8_t* mask = block.data() + plan.maskOffset + y * plan.maskRow;
    const uint8_t* row = dib.get() + kBitmapHeaderSize + size_t{y} * plan.whiteRow;
    for (uint32_t x = 0; x < plan.width; ++x) {
      const uint8_t* p = row + 3 * x;
      if (pixelTransparent(mask, x)) {
        check(p[0] == 255 && p[1] == 255 && p[2] == 255, "a transparent pixel not white");
        continue;
      }
      const uint32_t index = pixelAt(plan.depth, pixels, x);
      const uint8_t black[4] = {0, 0, 0, 0};
      const uint8_t* q = index < plan.storedEntries ? table + 4 * index : black;
      check(p[0] == q[0] && p[1] == q[1] && p[2] == q[2], "an opaque pixel not its entry's colour");
    }
    for (uint32_t k = 3 * plan.width; k < plan.whiteRow; ++k) check(row[k] == 0, "over-white padding not 0");
  }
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
        const uint8_t* q = table + 4 * white;
        check(unsigned{q[0]} + q[1] + q[2] == kWhiteSum, "a transparent pixel drawn in a colour not white");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

// A file whose seek fails under the chooser's reads: each seek that the entry's
// start (and, for an entry drawn the true-colour way, its probe) makes, failed in
// turn, must stop that read, so that nothing is drawn from where the file was
// left. The seeks are counted over the same bytes first.
void checkFailedSeeks(const uint8_t* data, size_t size, uint32_t index, bool trueColour) {
  auto startOver = [&](fixtures::RecordingSource& source) {
    IconStart start;
    if (!readIconStart(source, static_cast<int32_t>(index), &start)) return false;
    TrueColourIconStart probed;
    return !trueColour || readTrueColourStart(source, start, &probed);
  };
  fixtures::RecordingSource counted(data, size);
  counted.keepLog = false;
  if (!startOver(counted)) return;
  for (uint32_t k = 1; k <= counted.seeks; ++k) {
    fixtures::RecordingSource failing(data, size);
    failing.keepLog = false;
    failing.failSeek = k;
    check(!startOver(failing), "a chooser's read went on past a failed seek");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BufferSource file(data, size);
  for (uint32_t i = 0; i < kMaxEntries; ++i) {
    // The chooser's own reads: the entry, the header at the entry's offset with
    // zeros past the end, the plan. An entry read short: nothing drawn there,
    // nor at any later entry.
    IconStart start;
    if (!readIconStart(file, static_cast<int32_t>(i), &start)) break;
    checkFailedSeeks(data, size, i, !start.plan.drawable);
    uint8_t entryBytes[kDirEntrySize];
    std::memcpy(entryBytes, data + dirEntryOffset(i), kDirEntrySize);
    const IconDirEntry entry = parseDirEntry(entryBytes);
    const IconBlockPlan& plan = start.plan;
    checkPlan(entry, start.header, plan);
    const DirectoryEntry& kept = start.entry;
    check(kept.index == i && kept.storedWidth == entry.width && kept.storedHeight == entry.height &&
              kept.width == (entry.width ? entry.width : 256u) && kept.height == (entry.height ? entry.height : 256u) &&
              kept.colorCount == entry.colorCount && kept.reserved == entry.reserved && kept.planes == entry.planes &&
              kept.bitCount == entry.bitCount && kept.size == entry.bytesInRes && kept.offset == entry.imageOffset,
          "the entry kept is not the one read");
    if (!plan.drawable) {
      checkTrueColour(file, start);
      continue;
    }

    // The block as the chooser reads it: whatever the file holds from the offset
    // on, zeros after, in a buffer of exactly the planned length. A shortened
    // table is followed by black up to the full table, the rows by where the
    // file has them: after the stored entries.
    std::unique_ptr<uint8_t[]> block(new uint8_t[plan.blockLength]);
    std::memset(block.get(), 0xA5, plan.blockLength);
    std::memset(block.get() + kBitmapHeaderSize, 0, plan.blockLength - kBitmapHeaderSize);
    readIconBlock(file, start, block.get());
    check(std::memcmp(block.get(), start.header, kBitmapHeaderSize) == 0, "the block's header is not the one read");
    const uint64_t offset = entry.imageOffset;
    const uint32_t storedTable = kBitmapHeaderSize + 4 * plan.storedEntries;
    auto fileByte = [&](uint64_t at) -> uint8_t { return at < size ? data[at] : 0; };
    for (uint32_t k = kBitmapHeaderSize; k < plan.blockLength; ++k) {
      const uint8_t want = k < storedTable         ? fileByte(offset + k)
                           : k < plan.bitmapOffset ? 0
                                                   : fileByte(offset + storedTable + (k - plan.bitmapOffset));
      check(block[k] == want, "the block is not the file's bytes in the chooser's layout");
    }
    const std::vector<uint8_t> before(block.get(), block.get() + plan.blockLength);

    // Drawn over white exactly when no stored entry is white and a pixel is
    // transparent, at 4 or 8 bits; the block is only read then.
    const bool overWhite = drawsOverWhite(plan, block.get(), plan.blockLength);
    check(overWhite ==
              (plan.depth != IcoDepth::Bits1 && !anyWhite(before.data() + kBitmapHeaderSize, plan.storedEntries) &&
               anyTransparent(plan, before.data())),
          "drawn over white against the rule");
    if (overWhite) {
      checkOverWhite(plan, before);
      check(std::memcmp(before.data(), block.get(), plan.blockLength) == 0, "drawing over white changed the block");
      continue;
    }

    check(!prepareIconBlock(plan, block.get(), plan.blockLength - 1), "a block shorter than planned accepted");
    check(std::memcmp(before.data(), block.get(), plan.blockLength) == 0, "a refused block changed");
    check(prepareIconBlock(plan, block.get(), plan.blockLength), "a drawable block refused");
    checkPrepared(plan, before, block.get());
  }
  return 0;
}

// Structure-aware mutation: PNG chunks keep their CRCs and the image data stays a
// zlib stream, so the fuzzer reaches what lies past them (tests/fuzz/structure_hook.h).
#include "tests/fuzz/structure_hook.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  return fuzz::structureAwareMutate(data, size, maxSize, seed);
}
