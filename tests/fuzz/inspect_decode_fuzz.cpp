// Runs inspection's and decoding's decisions over an arbitrary byte string held in
// memory as if it were an icon file: the header test, the walk of the directory
// and the choice of image, the bitmap header checks and the inspection plan, the
// colour table, the decoder's layout, and the conversion of every row whose bytes
// the string holds. The first twelve bytes also serve as a host record's width,
// height and data type for the decoder's size checks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/checked.h"
#include "core/ico/ico_layout.h"
#include "core/ico/image_choice.h"
#include "core/ico/inspection_plan.h"
#include "core/ico/row_convert.h"
#include "core/host/image_file_info.h"
#include "tests/common/icon_builder.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

void writeSeeds(const std::string& dir) {
  using fixtures::buildIcon;
  using fixtures::makeImage;
  fixtures::IconImage a = makeImage(32, 32, 16);
  for (unsigned i = 0; i < a.mask.size(); i += 7) a.mask[i] = 1;
  a.palette[5] = {255, 255, 255, 0};
  writeSeed(dir, "sixteen-32.ico", buildIcon({a}));
  fixtures::IconImage b = makeImage(30, 5, 0);
  for (unsigned i = 0; i < b.mask.size(); i += 3) b.mask[i] = 1;
  writeSeed(dir, "indexed256-30x5.ico", buildIcon({b}));
  fixtures::IconImage c = makeImage(17, 3, 2);
  c.mask[1] = 1;
  writeSeed(dir, "blackwhite-17x3.ico", buildIcon({c}));
  writeSeed(dir, "eight-colours.ico", buildIcon({makeImage(16, 16, 8)}));
  writeSeed(dir, "three-images.ico", buildIcon({makeImage(16, 16, 0), makeImage(32, 32, 16), makeImage(48, 48, 2)}));
  fixtures::IconImage t = makeImage(8, 8, 0);
  t.entryBitCount = 32;
  t.biBitCount = 32;
  writeSeed(dir, "true-colour-then-16.ico", buildIcon({t, makeImage(4, 4, 16)}));
  writeSeed(dir, "true-colour-only.ico", buildIcon({t}));
  fixtures::IconImage m = makeImage(5, 2, 0);
  m.biBitCount = 4;  // the header's own bit count decides
  writeSeed(dir, "count-disagrees.ico", buildIcon({m}));
  writeSeed(dir, "one-pixel.ico", buildIcon({makeImage(1, 1, 16)}));
}

// The decoder's size checks on record values that no inspection would produce.
void fuzzLayout(const uint8_t* data, size_t size) {
  if (size < 12) return;
  const uint32_t w = loadU32(data), h = loadU32(data + 4);
  const int32_t dataType = loadI32(data + 8);
  DecodeLayout l;
  if (!planDecode(dataType, w, h, &l)) return;
  check(uint64_t(l.unpackArea) + l.colourRow + uint64_t(h) * l.maskRow == l.blockSize, "block size");
  check(uint64_t(h) * l.colourRow == l.bitmapBytes, "bitmap size");
  check(l.colourRow >= l.maskRow, "S >= M");
  const uint64_t tested = l.kind == RowKind::Indexed16 ? 2ull * l.colourRow : l.colourRow;
  check(l.kind == RowKind::BlackWhite || tested <= 8ull * l.maskRow, "tested pixels inside the mask row");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzLayout(data, size);
  const ByteReader file(data, size);

  // Header.
  const uint8_t* headerBytes = file.at(0, kIconDirSize);
  if (!headerBytes) return 0;
  uint8_t header[kIconDirSize];
  for (size_t i = 0; i < kIconDirSize; ++i) header[i] = headerBytes[i];
  const IconDirHeader dir = parseIconDir(header);
  if (!iconDirValid(dir)) return 0;

  // Directory, straight after the header.
  ImageChoice choice;
  for (uint32_t i = 0; i < dir.count; ++i) {
    const uint8_t* bytes = file.at(dirEntryOffset(i), kDirEntrySize);
    if (!bytes) return 0;
    uint8_t raw[kDirEntrySize];
    for (size_t k = 0; k < kDirEntrySize; ++k) raw[k] = bytes[k];
    const IconDirEntry entry = parseDirEntry(raw);
    const bool taken = choice.offer(entry);
    check(!taken || !entryIsTrueColour(entry.bitCount), "a true-colour entry was chosen");
    check(!taken || (entry.width && entry.height), "an entry without a size was chosen");
  }
  const ChosenImage chosen = choice.chosen();
  check(chosen.colorCount != 8, "8 colours not read as 16");

  // Bitmap header.
  const uint8_t* bh = file.at(chosen.imageOffset, kBitmapHeaderSize);
  if (!bh) return 0;
  uint8_t rawHeader[kBitmapHeaderSize];
  for (size_t k = 0; k < kBitmapHeaderSize; ++k) rawHeader[k] = bh[k];
  const BitmapHeader header40 = parseBitmapHeader(rawHeader);
  const HeaderVerdict verdict = judgeBitmapHeader(choice, header40);
  if (verdict != HeaderVerdict::Accepted) return 0;
  check(choice.anyChosen(), "offset 0 accepted as a bitmap header");

  InspectionPlan plan;
  if (!planInspection(chosen, header40.bitCount, &plan)) return 0;
  check(plan.pixelOffset - plan.paletteOffset == 4 * colorTableEntries(plan.depth), "offsets");

  // Colour table and white index.
  uint8_t white = 0;
  if (plan.tableEntries) {
    const uint8_t* table = file.at(plan.paletteOffset, 4 * plan.tableEntries);
    if (!table) return 0;
    std::vector<uint8_t> entries(kLogPaletteEntries + 4 * plan.tableEntries + 6);
    white = convertColourTable(table, plan.tableEntries, entries.data() + kLogPaletteEntries);
    check(white < plan.tableEntries, "white index outside the table");
  }

  // Decoding, as the decoder does it from the record's values.
  DecodeLayout l;
  check(planDecode(plan.dataType, chosen.width, chosen.height, &l), "an icon's own size refused");
  uint32_t maskOffset = 0;
  if (!checkedAdd(plan.pixelOffset, l.bitmapBytes, &maskOffset)) return 0;
  const uint8_t* maskBytes = file.at(maskOffset, l.maskBytes);
  if (!maskBytes) return 0;
  std::vector<uint8_t> block(l.blockSize);
  for (uint32_t i = 0; i < l.maskBytes; ++i) block[l.rowArea + i] = maskBytes[i];
  for (uint32_t row = 0; row < chosen.height; ++row) {
    const uint8_t* stored = file.at(size_t(plan.pixelOffset) + size_t(row) * l.colourRow, l.colourRow);
    if (!stored) return 0;
    for (uint32_t j = 0; j < l.colourRow; ++j) block[l.unpackArea + j] = stored[j];
    const uint8_t* maskRow = block.data() + l.rowArea + size_t(row) * l.maskRow;
    convertRow(l, block.data(), maskRow, white);
    if (l.kind == RowKind::Indexed16)
      for (uint32_t x = 0; x < 2 * l.colourRow; ++x)
        check(block[x] < 16 || block[x] == white, "a 16-colour pixel outside 0..15");
    if (l.kind == RowKind::BlackWhite)
      for (uint32_t j = 0; j < l.colourRow; ++j) check((block[j] & maskRow[j]) == maskRow[j], "a mask bit lost");
  }
  return 0;
}
