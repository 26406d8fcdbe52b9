// Opening an icon's true-colour image where the file holds no 2-, 16- or
// 256-colour image the module can use: which files turn to it and which stay as
// they are, the candidates and their order, the record and its palette against
// the core's own decode + over white + reduction, the failures of the first
// candidate, the memory of every attempt given back, and decoding's rows. Over a
// BufferSource and a platform that logs every call and can refuse one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/interface/failures.h"
#include "core/interface/image_file_info.h"
#include "core/ico/decoding_walk.h"
#include "core/ico/ico_layout.h"
#include "core/ico/inspection_walk.h"
#include "core/ico/true_colour_candidates.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/recording_decoding.h"
#include "tests/kit/recording_inspection.h"
#include "tests/kit/recording_source.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/kit/true_colour_icons.h"
#include "tests/kit/true_colour_reference.h"

namespace vuzazo {
namespace {

using fixtures::buildIconFile;
using fixtures::cutBy;
using fixtures::IconEntry;
using fixtures::makeImage;
using fixtures::RecordingInspection;
using fixtures::ReducedImage;

InspectionResult inspect(const std::vector<uint8_t>& file, RecordingInspection& platform) {
  BufferSource source(file.data(), file.size());
  const InspectionResult r = inspectFile(source, platform);
  EXPECT_EQ(platform.misuse, "") << platform.log;
  return r;
}

// Where entry i's block starts.
uint32_t blockOf(const std::vector<uint8_t>& file, uint32_t entry) {
  return loadU32(&file[dirEntryOffset(entry) + kEntryImageOffset]);
}

IconEntry indexed(unsigned w, unsigned h, uint8_t colours) { return fixtures::entryFor(makeImage(w, h, colours)); }
IconEntry pngOf(uint32_t w, uint32_t h) { return fixtures::pngEntry(fixtures::softAlphaPng(w, h), w, h); }
IconEntry dib32(uint32_t side) { return fixtures::softAlphaEntry(side); }
IconEntry dib24(uint32_t side) { return fixtures::maskedRgb24Entry(side); }
IconEntry withDirectory(IconEntry e, uint8_t w, uint8_t h, uint8_t colours, uint16_t bitCount) {
  e.width = w;
  e.height = h;
  e.colorCount = colours;
  e.bitCount = bitCount;
  return e;
}
uint32_t loadBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The PNG's first IDAT byte changed: its CRC no longer matches.
std::vector<uint8_t> corruptPng(std::vector<uint8_t> p) {
  for (size_t i = 8; i + 8 <= p.size(); i += 12 + loadBe32(&p[i])) {
    if (std::memcmp(&p[i + 4], "IDAT", 4) == 0) {
      p[i + 8] ^= 0x40;
      return p;
    }
  }
  ADD_FAILURE() << "no IDAT";
  return p;
}

// ---------------------------------------------------------------------------
// The candidates

struct CandidateCase {
  const char* what;
  std::vector<IconEntry> entries;
  std::vector<uint32_t> order;  // entries, in the order they are tried
};

TEST(TrueColourCandidates, LargerAreaByTheBlockFirstThenTrueColourBeforeIndexedThenTheEarlierEntry) {
  IconEntry rle8 = indexed(64, 64, 0);
  storeU32(rle8.block.data() + kBiCompression, 1);
  const CandidateCase cases[] = {
      {"area first, then true colour before indexed, then the entry",
       {dib32(16), pngOf(48, 48), indexed(32, 32, 16), dib24(32), pngOf(32, 32), indexed(64, 64, 0)},
       {5, 1, 3, 4, 2, 0}},
      {"one picture at 16 and 256 colours and as a PNG, all of width 0: the PNG first",
       {withDirectory(indexed(194, 313, 16), 0, 0, 16, 4), withDirectory(indexed(194, 313, 0), 0, 0, 0, 8),
        withDirectory(pngOf(194, 313), 0, 0, 0, 32)},
       {2, 0, 1}},
      {"a larger indexed image before a smaller PNG", {pngOf(16, 16), indexed(256, 256, 16)}, {1, 0}},
      {"a compressed bitmap is none", {rle8, indexed(8, 8, 2)}, {1}},
      {"the block's size, not the directory's", {dib32(32), withDirectory(pngOf(16, 16), 64, 64, 0, 32)}, {0, 1}},
      {"a 256 x 256 PNG whose directory width is 0", {dib32(48), pngOf(256, 256)}, {1, 0}},
      {"wide and flat against square", {pngOf(64, 2), pngOf(8, 8), pngOf(2, 64)}, {0, 2, 1}},
      {"1024 is the largest side tried", {pngOf(1025, 1), pngOf(1024, 1), pngOf(1, 1025), dib32(4)}, {1, 3}},
      {"a 1-bit bitmap behind a 32-bit entry, after true colour of its area",
       {withDirectory(indexed(32, 32, 2), 32, 32, 0, 32), dib24(32)},
       {1, 0}},
  };
  for (const CandidateCase& c : cases) {
    const std::vector<uint8_t> file = buildIconFile(c.entries);
    BufferSource source(file.data(), file.size());
    TrueColourCandidates list;
    listTrueColourCandidates(source, uint32_t(c.entries.size()), &list);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < list.count; ++i) {
      order.push_back(list.items[i].entry);
      EXPECT_EQ(list.items[i].imageOffset, blockOf(file, list.items[i].entry)) << c.what;
    }
    EXPECT_EQ(order, c.order) << c.what;
  }
  // The 256 x 256 PNG counts as 256, not as its directory's 0.
  const std::vector<uint8_t> file = buildIconFile({pngOf(256, 256)});
  BufferSource source(file.data(), file.size());
  TrueColourCandidates list;
  listTrueColourCandidates(source, 1, &list);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(list.items[0].width, 256u);
  EXPECT_EQ(list.items[0].height, 256u);
  EXPECT_EQ(list.items[0].kind, TrueColourKind::Png);
  EXPECT_FALSE(list.items[0].indexed);
  EXPECT_FALSE(list.items[0].wholeFile);
}

TEST(TrueColourCandidates, KeepsTheBest64InOrderWhateverTheEntriesOrder) {
  // Seventy blocks of their own: 4 x 4 PNGs everywhere but one 8 x 8, placed
  // first, in the middle or last; the list keeps 64 and the larger first.
  for (uint32_t larger : {0u, 35u, 69u}) {
    std::vector<IconEntry> entries;
    for (uint32_t i = 0; i < 70; ++i) entries.push_back(i == larger ? pngOf(8, 8) : pngOf(4, 4));
    const std::vector<uint8_t> file = buildIconFile(entries);
    BufferSource source(file.data(), file.size());
    TrueColourCandidates list;
    listTrueColourCandidates(source, 70, &list);
    ASSERT_EQ(list.count, kMaxTrueColourCandidates) << larger;
    EXPECT_EQ(list.items[0].entry, larger);
    EXPECT_EQ(list.items[0].width, 8u);
    uint32_t previous = 0;
    for (uint32_t i = 1; i < list.count; ++i) {
      EXPECT_NE(list.items[i].entry, larger);
      EXPECT_EQ(list.items[i].imageOffset, blockOf(file, list.items[i].entry));
      if (i > 1) EXPECT_GT(list.items[i].entry, previous) << "entries of one area in directory order";
      previous = list.items[i].entry;
    }
    EXPECT_EQ(list.items[63].entry, larger <= 63 ? 63u : 62u) << "the earliest 63 of the small ones";
  }
}

// ---------------------------------------------------------------------------
// Which files turn to true colour

struct TriggerCase {
  const char* what;
  std::vector<IconEntry> entries;
  int opened;        // the entry whose image the record holds; -1: the file fails
  int32_t dataType;  // of the record when it opens
  const char* failure = nullptr;
  const char* log = nullptr;  // when set, the whole log
};

TEST(TrueColourInspection, TurnsToTrueColourOnlyWhereNoIndexedImageCanBeUsed) {
  IconEntry biSize108 = indexed(16, 16, 16);
  storeU32(biSize108.block.data(), 108);
  IconEntry count4 = withDirectory(indexed(16, 16, 16), 16, 16, 4, 0);
  storeU16(count4.block.data() + kBiBitCount, 0);
  IconEntry wide24 = withDirectory(dib24(8), 8, 8, 16, 0);
  storeU32(wide24.block.data() + kBiWidth, 2000);
  IconEntry rle256 = indexed(256, 256, 0);
  storeU32(rle256.block.data() + kBiCompression, 1);
  const TriggerCase cases[] = {
      // Nothing chosen.
      {"only a 32-bit entry", {dib32(32)}, 0, info::DT_INDEXED256},
      {"only a PNG of directory width 0", {pngOf(256, 256)}, 0, info::DT_INDEXED256},
      {"true colour passed over and an entry of width 0",
       {dib24(16), withDirectory(indexed(8, 8, 16), 0, 8, 16, 4)},
       0,
       info::DT_INDEXED256},
      {"only an entry of width 0: its 16-colour image",
       {withDirectory(indexed(8, 8, 16), 0, 8, 16, 4)},
       0,
       info::DT_INDEXED256},
      {"only a 256 x 256 bitmap in 256 colours", {indexed(256, 256, 0)}, 0, info::DT_INDEXED256},
      {"only a 256 x 256 bitmap in 16 colours", {indexed(256, 256, 16)}, 0, info::DT_INDEXED256},
      // The chosen block is a PNG: its size does not read 40.
      {"a PNG behind a 256-colour entry", {withDirectory(pngOf(32, 32), 32, 32, 0, 0)}, 0, info::DT_INDEXED256},
      // The chosen header says true colour.
      {"24 bits behind a 16-colour entry", {withDirectory(dib24(16), 16, 16, 16, 0)}, 0, info::DT_INDEXED256},
      {"16 bits behind a 256-colour entry",
       {withDirectory(fixtures::entryFor(fixtures::makeDib(8, 8, fixtures::DibKind::Rgb555)), 8, 8, 0, 0)},
       0,
       info::DT_INDEXED256},
      {"the largest true-colour image of a multi-size icon",
       {dib32(16), dib32(32), dib32(48), pngOf(256, 256)},
       3,
       info::DT_INDEXED256},
      {"a 32-bit image chosen: the larger 256 x 256 bitmap the choice passed over",
       {indexed(256, 256, 0), dib32(48)},
       0,
       info::DT_INDEXED256},
      // Files that open today open as today. Their tables have no white, so the
      // one working block is the look at their rows and mask, not a true-colour attempt.
      {"16 colours and a PNG",
       {indexed(16, 16, 16), pngOf(48, 48)},
       0,
       info::DT_INDEXED16,
       nullptr,
       " record lock resolution table work release palette close"},
      {"a PNG and 16 colours",
       {pngOf(48, 48), indexed(16, 16, 16)},
       1,
       info::DT_INDEXED16,
       nullptr,
       " record lock resolution table work release palette close"},
      {"256 colours before a larger 32-bit image",
       {indexed(16, 16, 0), dib32(48)},
       0,
       info::DT_INDEXED256,
       nullptr,
       " record lock resolution table work release palette close"},
      {"black and white and a PNG",
       {indexed(8, 8, 2), pngOf(64, 64)},
       0,
       info::DT_BLACKWHITE,
       nullptr,
       " record lock resolution hostPalette"},
      // Failures that are not about true colour stay as they are.
      {"a 108-byte header and a 32-bit entry",
       {biSize108, dib32(32)},
       -1,
       0,
       "BitmapHeaderNot40",
       " report:BitmapHeaderNot40"},
      {"colour count 4 and a 32-bit entry",
       {count4, dib32(32)},
       -1,
       0,
       "DepthUnsupported",
       " record lock resolution report:DepthUnsupported"},
      {"only a compressed 256 x 256 bitmap", {rle256}, -1, 0, "BitmapHeaderNot40", " report:BitmapHeaderNot40"},
      // True colour without a candidate: today's failure.
      {"only a 32-bit entry wider than 1024",
       {withDirectory(pngOf(1100, 1), 76, 1, 0, 32)},
       -1,
       0,
       "DepthUnsupported",
       " report:DepthUnsupported"},
      {"24 bits, wider than 1024, behind a 16-colour entry",
       {wide24},
       -1,
       0,
       "DepthUnsupported",
       " record lock resolution report:DepthUnsupported"},
  };
  for (const TriggerCase& c : cases) {
    const std::vector<uint8_t> file = buildIconFile(c.entries);
    RecordingInspection platform;
    const InspectionResult r = inspect(file, platform);
    if (c.log) EXPECT_EQ(platform.log, c.log) << c.what;
    EXPECT_EQ(platform.workTaken, platform.workReleased) << c.what;
    if (c.opened < 0) {
      EXPECT_FALSE(r.ok) << c.what;
      ASSERT_EQ(platform.reports.size(), 1u) << c.what;
      EXPECT_STREQ(failureRow(platform.reports[0]).name, c.failure) << c.what;
      continue;
    }
    ASSERT_TRUE(r.ok) << c.what << ":" << platform.log;
    EXPECT_TRUE(platform.reports.empty()) << c.what;
    const uint8_t* rec = platform.record.data();
    EXPECT_EQ(loadI32(rec + info::kDataType), c.dataType) << c.what;
    const uint32_t block = blockOf(file, uint32_t(c.opened));
    if (c.dataType == info::DT_INDEXED256 && !c.log) {
      EXPECT_EQ(loadU32(rec + info::kPixelOffset), block) << c.what;
      EXPECT_EQ(loadU32(rec + info::kPaletteOffset), block) << c.what;
    } else {
      EXPECT_EQ(loadU32(rec + info::kPaletteOffset), block + 40) << c.what;
      // 16 x 16 rows and mask: 8 or 16 bytes a row and 4 of mask.
      const std::vector<uint32_t> scan =
          c.dataType == info::DT_BLACKWHITE
              ? std::vector<uint32_t>{}
              : std::vector<uint32_t>{16u * ((c.dataType == info::DT_INDEXED16 ? 8 : 16) + 4)};
      EXPECT_EQ(platform.workSizes, scan) << c.what;
    }
  }
}

// ---------------------------------------------------------------------------
// The record and its palette

std::vector<uint8_t> expectedRecord(const ReducedImage& image, uint32_t offset) {
  std::vector<uint8_t> r(info::kSize, 0);
  storeU32(&r[info::kTagOffset], info::kTag);
  storeU32(&r[info::kWidth], image.width);
  storeU32(&r[info::kHeight], image.height);
  storeU32(&r[info::kReadable], 1);
  storeU32(&r[info::kHostValue584], 1);
  storeU16(&r[info::kHostValue560], 1);
  storeU16(&r[info::kHostValue562], 1);
  storeI32(&r[info::kHostValue692], -1);
  storeU32(&r[info::kXResolution], 960000);
  storeU32(&r[info::kYResolution], 1200000);
  storeI32(&r[info::kBitsPerPixel], 8);
  storeI32(&r[info::kDataType], info::DT_INDEXED256);
  storeU32(&r[info::kPalette], RecordingInspection::kPalette);
  storeU32(&r[info::kPaletteOffset], offset);
  storeU32(&r[info::kPixelOffset], offset);
  storeU32(&r[info::kColorCount], 256);
  r[info::kWhiteIndex] = image.result.whiteIndex;
  return r;
}

struct OpenCase {
  const char* what;
  std::vector<uint8_t> file;
  int entry;   // the one opened; -1: the file is one PNG
  bool white;  // some pixel is white over white
};

uint32_t openedOffset(const OpenCase& c) { return c.entry < 0 ? 0 : blockOf(c.file, uint32_t(c.entry)); }

// An indexed image with every third pixel transparent.
fixtures::IconImage maskedImage(unsigned w, unsigned h, uint8_t colours) {
  return fixtures::masked(makeImage(w, h, colours), 3);
}

std::vector<OpenCase> openCases() {
  fixtures::DibImage noWhite = fixtures::makeDib(12, 10, fixtures::DibKind::Rgb24);
  for (auto& p : noWhite.pixels) p = {uint8_t(p[0] / 2), uint8_t(p[1] / 2), uint8_t(p[2] / 2), 255};
  return {
      {"a 256 x 256 bitmap in 16 colours with a mask", buildIconFile({fixtures::entryFor(maskedImage(256, 256, 16))}),
       0, true},
      {"a 256 x 256 bitmap in 256 colours with a mask", buildIconFile({fixtures::entryFor(maskedImage(256, 256, 0))}),
       0, true},
      {"a PNG file", fixtures::softAlphaPng(40, 30), -1, true},
      {"32 bits with soft alpha", buildIconFile({dib32(32)}), 0, true},
      {"24 bits with a mask, 21 wide", buildIconFile({dib24(21)}), 0, true},
      {"24 bits, nothing white", buildIconFile({fixtures::entryFor(noWhite)}), 0, false},
      {"a 256 x 256 PNG", buildIconFile({pngOf(256, 256)}), 0, true},
      {"a wide PNG, 301 x 7", buildIconFile({pngOf(301, 7)}), 0, true},
      {"multi-size: the PNG", fixtures::multiSizeIcon(), 3, true},
  };
}

TEST(TrueColourInspection, TheRecordAndPaletteAreTheReductionOfTheOpenedImage) {
  for (const OpenCase& c : openCases()) {
    const uint32_t offset = openedOffset(c);
    const ReducedImage want = fixtures::reduceAsTheModuleDoes(c.file, offset);
    ASSERT_TRUE(want.ok) << c.what;
    RecordingInspection platform;
    ASSERT_TRUE(inspect(c.file, platform).ok) << c.what << platform.log;
    EXPECT_EQ(platform.log, " work release record lock resolution paletteBlock palette closePalette") << c.what;
    EXPECT_EQ(platform.record, expectedRecord(want, offset)) << c.what;
    EXPECT_EQ(want.result.hasWhite, c.white) << c.what;
    // The logical palette: 256 entries, the reduction's colours, the rest black, no flags.
    ASSERT_EQ(platform.palette.size(), 4u + 256 * 4) << c.what;
    EXPECT_EQ(loadU16(&platform.palette[0]), 0x300) << c.what;
    EXPECT_EQ(loadU16(&platform.palette[2]), 256) << c.what;
    for (uint32_t j = 0; j < 256; ++j) {
      const uint8_t* e = &platform.palette[4 + 4 * j];
      const bool used = j < want.palette.size;
      EXPECT_EQ(e[0], used ? want.palette.rgb[j][0] : 0) << c.what << " entry " << j;
      EXPECT_EQ(e[1], used ? want.palette.rgb[j][1] : 0) << c.what << " entry " << j;
      EXPECT_EQ(e[2], used ? want.palette.rgb[j][2] : 0) << c.what << " entry " << j;
      EXPECT_EQ(e[3], 0) << c.what << " entry " << j;
    }
    if (c.white) {
      const uint8_t* w = &platform.palette[4 + 4 * want.result.whiteIndex];
      EXPECT_EQ(w[0] + w[1] + w[2], 765) << c.what;
    } else {
      EXPECT_EQ(platform.record[info::kWhiteIndex], 0) << c.what;
    }
    // One block for the attempt, sized before decoding for all of it: the
    // picture (its indices over it) and the reduction's work.
    ASSERT_EQ(platform.workSizes.size(), 1u) << c.what;
    const uint32_t pixels = want.width * want.height;
    EXPECT_GE(platform.workSizes[0], pixels * 4 + reductionWorkBytes(pixels)) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Candidates that fail

std::vector<uint8_t> cutPng(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p = fixtures::softAlphaPng(w, h);
  p.resize(p.size() - 30);
  return p;
}
IconEntry blockEntry(std::vector<uint8_t> block, uint32_t w, uint32_t h) {
  return fixtures::pngEntry(std::move(block), w, h);
}

struct FailCase {
  const char* what;
  std::vector<uint8_t> file;
  const char* refuse;
  const char* failure;  // nullptr: it opens
  int32_t result;
  int openedEntry = -1;
  int attempts = 1;
};

TEST(TrueColourInspection, TheFirstCandidateThatDecodesIsOpenedAndOtherwiseTheFirstsFailureReportedOnce) {
  const std::vector<uint8_t> good48 = fixtures::softAlphaPng(48, 48);
  const FailCase cases[] = {
      {"a corrupt larger PNG and a good smaller one",
       buildIconFile({dib32(16), blockEntry(corruptPng(good48), 48, 48)}), "", nullptr, 1, 0, 2},
      {"a 24-bit image cut short, last in the file", cutBy(buildIconFile({pngOf(8, 8), dib24(32)}), 10), "", nullptr, 1,
       0, 2},
      {"the only PNG cut short", buildIconFile({blockEntry(cutPng(32, 32), 32, 32)}), "", "TrueColourCutShort", 0},
      {"a 32-bit image whose rows lie past the end", cutBy(buildIconFile({dib32(32)}), 32 * 32 * 4), "",
       "TrueColourCutShort", 0},
      {"the only PNG corrupt", buildIconFile({blockEntry(corruptPng(good48), 48, 48)}), "", "TrueColourUnreadable", 0},
      {"corrupt first, cut short second",
       buildIconFile({blockEntry(corruptPng(good48), 48, 48), blockEntry(cutPng(8, 8), 8, 8)}), "",
       "TrueColourUnreadable", 0, -1, 2},
      {"cut short first, corrupt second",
       buildIconFile({blockEntry(corruptPng(fixtures::softAlphaPng(8, 8)), 8, 8), blockEntry(cutPng(48, 48), 48, 48)}),
       "", "TrueColourCutShort", 0, -1, 2},
      {"no working memory", buildIconFile({dib32(16)}), "work", "TrueColourNoMemory", kResultNoMemory},
      {"no working memory for the first, the second opens", buildIconFile({dib32(16), pngOf(32, 32)}), "work", nullptr,
       1, 0, 2},
      {"no working memory for the second, the first corrupt",
       buildIconFile({dib32(16), blockEntry(corruptPng(good48), 48, 48)}), "work#2", "TrueColourUnreadable", 0, -1, 2},
      {"no record", buildIconFile({dib32(16)}), "record", "TrueColourNoMemory", kResultNoMemory},
      {"the record not locked", buildIconFile({dib32(16)}), "lock", "TrueColourNoMemory", kResultNoMemory},
      {"no palette block", buildIconFile({dib32(16)}), "paletteBlock", "TrueColourPaletteNotMade", kResultNoMemory},
      {"no palette", buildIconFile({dib32(16)}), "palette", "TrueColourPaletteNotMade", kResultNoMemory},
  };
  for (const FailCase& c : cases) {
    RecordingInspection platform(c.refuse);
    const InspectionResult r = inspect(c.file, platform);
    EXPECT_EQ(platform.workTaken, c.attempts) << c.what << platform.log;
    EXPECT_EQ(platform.workReleased, platform.workTaken) << c.what;
    EXPECT_FALSE(platform.workHeld || platform.paletteBlockHeld) << c.what;
    if (!c.failure) {
      ASSERT_TRUE(r.ok) << c.what << platform.log;
      EXPECT_TRUE(platform.reports.empty()) << c.what;
      EXPECT_EQ(loadU32(&platform.record[info::kPixelOffset]), blockOf(c.file, uint32_t(c.openedEntry))) << c.what;
      continue;
    }
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.result, c.result) << c.what;
    ASSERT_EQ(platform.reports.size(), 1u) << c.what << platform.log;
    EXPECT_STREQ(failureRow(platform.reports[0]).name, c.failure) << c.what;
  }
}

TEST(TrueColourFailures, ShareTheirPointWithTheIndexedPathsRows) {
  struct Pair {
    Failure row, sameAs;
    int step;
  };
  const Pair pairs[] = {{Failure::TrueColourCutShort, Failure::BitmapHeaderShort, 4},
                        {Failure::TrueColourUnreadable, Failure::DepthUnsupported, 7},
                        {Failure::TrueColourNoMemory, Failure::RecordNotAllocated, 6},
                        {Failure::TrueColourPaletteNotMade, Failure::PaletteNotMade, 10},
                        {Failure::TrueColourBlockNotAllocated, Failure::RowBlockNotAllocated, 1},
                        {Failure::TrueColourBlockNotLocked, Failure::RowBlockNotLocked, 2},
                        {Failure::TrueColourNotReread, Failure::RowShort, 4}};
  for (const Pair& p : pairs) {
    const FailureRow& a = failureRow(p.row);
    const FailureRow& b = failureRow(p.sameAs);
    EXPECT_EQ(a.step, p.step) << a.name;
    EXPECT_EQ(a.operation, b.operation) << a.name;
    EXPECT_EQ(a.stage, b.stage) << a.name;
    EXPECT_EQ(a.messageId, b.messageId) << a.name;
    EXPECT_EQ(a.result, b.result) << a.name;
  }
  EXPECT_EQ(failureRow(Failure::TrueColourNoMemory).result, -1);
  EXPECT_EQ(failureRow(Failure::TrueColourCutShort).result, 0);
  EXPECT_EQ(failureRow(Failure::TrueColourNotReread).operation, OP_FILE_READ);
}

// ---------------------------------------------------------------------------
// Decoding

void expectInsideItsBlock(const fixtures::DeliveredRow& r) {
  EXPECT_GE(r.row, r.block);
  EXPECT_LE(r.row + rowSize8(r.width), r.block + r.blockSize) << "a row past its block";
}

// Keeps every row as the host may read it (S bytes), its number and flags; the
// block comes filled with 0xA5, as the walk may not count on zeros. The host stops
// the walk with -3 at row stopAfter.
fixtures::RecordingDecoding rowsOf8(const char* refuse = "", int stopAfter = 0) {
  fixtures::RecordingDecoding rows(refuse);
  rows.fill = 0xA5;
  rows.keepRow = rowSize8;
  rows.onRow = expectInsideItsBlock;
  rows.stopAtRow = stopAfter;
  rows.stopValue = -3;
  return rows;
}

std::vector<uint8_t> inspectedRecord(const std::vector<uint8_t>& file) {
  RecordingInspection platform;
  EXPECT_TRUE(inspect(file, platform).ok) << platform.log;
  return platform.record;
}

TEST(TrueColourDecoding, DeliversTheInspectionsIndicesBottomRowFirstWithZeroPadding) {
  for (const OpenCase& c : openCases()) {
    const uint32_t offset = openedOffset(c);
    const ReducedImage want = fixtures::reduceAsTheModuleDoes(c.file, offset);
    const std::vector<uint8_t> record = inspectedRecord(c.file);
    BufferSource source(c.file.data(), c.file.size());
    fixtures::RecordingDecoding rows = rowsOf8();
    ASSERT_EQ(decodeRows(source, record.data(), rows), 1) << c.what;
    EXPECT_TRUE(rows.reports.empty()) << c.what;
    EXPECT_EQ(rows.log, " block lock") << c.what;
    const uint32_t w = want.width, h = want.height, s = (w + 3) & ~3u;
    ASSERT_EQ(rows.rows.size(), h) << c.what;
    for (uint32_t l = 0; l < h; ++l) {
      const uint32_t y = h - 1 - l;
      EXPECT_EQ(rows.numbers[l], y) << c.what;
      EXPECT_EQ(rows.flags[l], 1u | (l == 0 ? 4u : 0u) | (l == h - 1 ? 2u : 0u)) << c.what << " row " << l;
      const std::vector<uint8_t> expected(want.indices.begin() + size_t(y) * w,
                                          want.indices.begin() + size_t(y + 1) * w);
      ASSERT_EQ(std::vector<uint8_t>(rows.rows[l].begin(), rows.rows[l].begin() + w), expected)
          << c.what << " row " << y;
      for (uint32_t x = w; x < s; ++x) EXPECT_EQ(rows.rows[l][x], 0) << c.what << " padding of row " << y;
      for (uint32_t x = 0; x < w; ++x) ASSERT_LT(rows.rows[l][x], want.palette.size) << c.what;
    }
  }
}

// Rows with the record's palette read back from its handle, as the module reads
// it: the entries inspection laid out in its LOGPALETTE.
fixtures::RecordingDecoding paletteRows(const std::vector<uint8_t>& logical) {
  fixtures::RecordingDecoding rows = rowsOf8();
  rows.paletteHandle = RecordingInspection::kPalette;
  rows.logicalPalette = logical;
  return rows;
}

// Decoding maps the image to the palette it reads back instead of reducing it
// again: the rows are the same, byte for byte, as the reduction's and as those
// of a decoding that cannot read the palette.
TEST(TrueColourDecoding, RowsMappedToTheRecordsPaletteAreTheReductions) {
  for (const OpenCase& c : openCases()) {
    RecordingInspection inspected;
    ASSERT_TRUE(inspect(c.file, inspected).ok) << c.what;
    const ReducedImage want = fixtures::reduceAsTheModuleDoes(c.file, openedOffset(c));
    BufferSource a(c.file.data(), c.file.size()), b(c.file.data(), c.file.size());
    fixtures::RecordingDecoding mapped = paletteRows(inspected.palette);
    fixtures::RecordingDecoding reduced = rowsOf8();
    ASSERT_EQ(decodeRows(a, inspected.record.data(), mapped), 1) << c.what;
    ASSERT_EQ(decodeRows(b, inspected.record.data(), reduced), 1) << c.what;
    EXPECT_EQ(mapped.handles, std::vector<uint32_t>{RecordingInspection::kPalette}) << c.what;
    EXPECT_TRUE(mapped.reports.empty()) << c.what;
    EXPECT_EQ(mapped.log, " block lock") << c.what;
    ASSERT_EQ(mapped.rows, reduced.rows) << c.what;
    const uint32_t w = want.width, h = want.height;
    ASSERT_EQ(mapped.rows.size(), h) << c.what;
    for (uint32_t l = 0; l < h; ++l) {
      const uint32_t y = h - 1 - l;
      ASSERT_TRUE(std::equal(want.indices.begin() + size_t(y) * w, want.indices.begin() + size_t(y + 1) * w,
                             mapped.rows[l].begin()))
          << c.what << " row " << y;
    }
    // A record whose palette handle is gone decodes by reducing again, to the same rows.
    std::vector<uint8_t> noHandle = inspected.record;
    std::memset(noHandle.data() + info::kPalette, 0, 4);
    BufferSource d(c.file.data(), c.file.size());
    fixtures::RecordingDecoding gone = paletteRows(inspected.palette);
    ASSERT_EQ(decodeRows(d, noHandle.data(), gone), 1) << c.what;
    EXPECT_EQ(gone.handles, std::vector<uint32_t>{0}) << c.what;
    EXPECT_EQ(gone.rows, reduced.rows) << c.what;
  }
}

TEST(TrueColourDecoding, EachFailureIsReportedOnceAndAStopIsTheHosts) {
  const std::vector<uint8_t> file = buildIconFile({pngOf(40, 30)});
  const std::vector<uint8_t> record = inspectedRecord(file);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* refuse;
    int stopAfter;
    const char* failure;
    int32_t result;
    size_t rows;
  };
  const uint32_t offset = blockOf(file, 0);
  std::vector<uint8_t> corrupt = file;
  {
    const std::vector<uint8_t> bad = corruptPng(std::vector<uint8_t>(file.begin() + offset, file.end()));
    std::copy(bad.begin(), bad.end(), corrupt.begin() + offset);
  }
  std::vector<uint8_t> otherSize = buildIconFile({pngOf(40, 31)});
  const Case cases[] = {
      {"no block", file, "block", 0, "TrueColourBlockNotAllocated", 0, 0},
      {"block not locked", file, "lock", 0, "TrueColourBlockNotLocked", 0, 0},
      {"the file cut short since", cutBy(file, 20), "", 0, "TrueColourNotReread", 0, 0},
      {"the image no longer decodes", corrupt, "", 0, "TrueColourNotReread", 0, 0},
      {"the host stops at the third row", file, "", 3, nullptr, -3, 3},
  };
  for (const Case& c : cases) {
    BufferSource source(c.file.data(), c.file.size());
    fixtures::RecordingDecoding rows = rowsOf8(c.refuse, c.stopAfter);
    EXPECT_EQ(decodeRows(source, record.data(), rows), c.result) << c.what;
    EXPECT_EQ(rows.rows.size(), c.rows) << c.what;
    if (!c.failure) {
      EXPECT_TRUE(rows.reports.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(rows.reports.size(), 1u) << c.what;
    EXPECT_STREQ(failureRow(rows.reports[0]).name, c.failure) << c.what;
  }
  // The image is now of another size, or a seek of the file fails while the
  // walk looks for it again: the file no longer confirms the record, whose block
  // holds no 256-colour rows, so nothing is delivered and it cannot be read again.
  const std::vector<uint8_t> pngFile = fixtures::writePng(fixtures::pngRecipe(24, 24, fixtures::kPngRgbType, 8));
  const std::vector<uint8_t> pngRecord = inspectedRecord(pngFile);
  struct Unconfirmed {
    const char* what;
    const std::vector<uint8_t>* file;
    const std::vector<uint8_t>* record;
    int failSeek;
  };
  const Unconfirmed unconfirmed[] = {
      {"the image now of another size", &otherSize, &record, 0},
      {"a seek failing in the icon's walk", &file, &record, 1},
      {"a seek failing in the PNG file's walk", &pngFile, &pngRecord, 1},
  };
  for (const Unconfirmed& u : unconfirmed) {
    fixtures::RecordingSource source(*u.file);
    source.failSeek = uint32_t(u.failSeek);
    fixtures::RecordingDecoding rows = rowsOf8();
    EXPECT_EQ(decodeRows(source, u.record->data(), rows), 0) << u.what;
    EXPECT_TRUE(rows.rows.empty()) << u.what;
    ASSERT_EQ(rows.reports.size(), 1u) << u.what;
    EXPECT_STREQ(failureRow(rows.reports[0]).name, "TrueColourNotReread") << u.what;
  }
}

TEST(TrueColourDecoding, OnlyARecordWithBothOffsetsAtOneBlockWalksTheFileAgain) {
  // An ordinary 256-colour record reads the mask and its rows and nothing else.
  fixtures::IconImage image = makeImage(6, 3, 0);
  const std::vector<uint8_t> file = buildIconFile({fixtures::entryFor(image), pngOf(32, 32)});
  const std::vector<uint8_t> record = inspectedRecord(file);
  const uint32_t pixels = loadU32(&record[info::kPixelOffset]);
  ASSERT_EQ(pixels, blockOf(file, 0) + 40 + 1024);
  fixtures::RecordingSource source(file);
  fixtures::RecordingDecoding today = rowsOf8();
  ASSERT_EQ(decodeRows(source, record.data(), today), 1);
  EXPECT_EQ(source.log, " s" + std::to_string(pixels + 3 * 8) + " r12 s" + std::to_string(pixels) + " r8 r8 r8");

  // The same record with its palette offset moved onto its pixel offset: the
  // file is walked again, is not a true-colour one, and the rows are today's.
  std::vector<uint8_t> forged = record;
  storeU32(&forged[info::kPaletteOffset], pixels);
  fixtures::RecordingSource again(file);
  fixtures::RecordingDecoding rows = rowsOf8();
  ASSERT_EQ(decodeRows(again, forged.data(), rows), 1);
  EXPECT_EQ(rows.rows, today.rows);
  EXPECT_EQ(rows.numbers, today.numbers);
  EXPECT_NE(again.log, source.log);
  EXPECT_EQ(again.log.substr(again.log.size() - source.log.size()), source.log) << "today's reads, after the walk";

  // Both offsets at the block of the file's PNG, which is no candidate in a file
  // that opens its 256-colour image: decoded as any such record is, from there.
  std::vector<uint8_t> atPng = record;
  storeU32(&atPng[info::kPaletteOffset], blockOf(file, 1));
  storeU32(&atPng[info::kPixelOffset], blockOf(file, 1));
  std::vector<uint8_t> ordinary = atPng;
  storeU32(&ordinary[info::kPaletteOffset], 0);
  BufferSource a(file.data(), file.size()), b(file.data(), file.size());
  fixtures::RecordingDecoding forgedRows = rowsOf8(), ordinaryRows = rowsOf8();
  EXPECT_EQ(decodeRows(a, atPng.data(), forgedRows), decodeRows(b, ordinary.data(), ordinaryRows));
  EXPECT_EQ(forgedRows.rows, ordinaryRows.rows);
  EXPECT_EQ(forgedRows.reports, ordinaryRows.reports);
}

// ---------------------------------------------------------------------------
// Indexed images and PNG files

// An indexed image opens as it looks laid over white, worked out here from its
// recipe: each pixel its table entry (black past a short table), a transparent
// one white. At most 256 colours the reduction keeps them all, so the colours of
// the rows through the record's palette are that picture exactly.
TEST(TrueColourInspection, AnIndexedImageOpensExactlyAsItLooksOnWhite) {
  struct Case {
    const char* what;
    fixtures::IconImage image;
    uint32_t clrUsed;
  };
  fixtures::IconImage oneBit = maskedImage(256, 256, 2);
  fixtures::IconImage opaque = makeImage(256, 256, 16);
  const fixtures::IconImage shortTable = fixtures::shortTable(maskedImage(256, 256, 0), 40);
  const fixtures::IconImage shortSixteen = fixtures::shortTable(maskedImage(256, 256, 16), 5);
  const Case cases[] = {
      {"1 bit with a mask", oneBit, 0},
      {"16 colours, opaque", opaque, 0},
      {"256 colours, 40 stored: the rest black", shortTable, 40},
      {"16 colours, 5 stored: the rest black", shortSixteen, 5},
  };
  for (const Case& c : cases) {
    const fixtures::IconImage& image = c.image;
    const std::vector<uint8_t> file = buildIconFile({fixtures::entryFor(image)});
    RecordingInspection platform;
    ASSERT_TRUE(inspect(file, platform).ok) << c.what << platform.log;
    EXPECT_EQ(loadU32(&platform.record[info::kWidth]), 256u) << c.what;
    EXPECT_EQ(loadU32(&platform.record[info::kPixelOffset]), blockOf(file, 0)) << c.what;
    BufferSource source(file.data(), file.size());
    fixtures::RecordingDecoding rows = rowsOf8();
    ASSERT_EQ(decodeRows(source, platform.record.data(), rows), 1) << c.what;
    ASSERT_EQ(rows.rows.size(), 256u) << c.what;
    size_t black = 0;
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x) {
        const uint8_t i = image.pixel(x, y);
        fixtures::Rgbq q = i < image.palette.size() ? image.palette[i] : fixtures::Rgbq{0, 0, 0, 0};
        if (image.transparent(x, y)) q = {255, 255, 255, 0};
        black += i >= image.palette.size() && !image.transparent(x, y);
        const uint8_t* e = &platform.palette[4 + 4 * rows.rows[255 - y][x]];
        ASSERT_TRUE(e[0] == q[2] && e[1] == q[1] && e[2] == q[0])
            << c.what << " pixel " << x << ", " << y << " index " << int(rows.rows[255 - y][x]);
      }
    EXPECT_EQ(black != 0, c.clrUsed != 0) << c.what;
    const uint8_t* w = &platform.palette[4 + 4 * platform.record[info::kWhiteIndex]];
    if (c.image.mask[0]) EXPECT_EQ(w[0] + w[1] + w[2], 765) << c.what;
  }
  // 256 colours and white over white are 257: reduced by the usual rule.
  const ReducedImage full =
      fixtures::reduceAsTheModuleDoes(buildIconFile({fixtures::entryFor(maskedImage(256, 256, 0))}), 6 + 16);
  ASSERT_TRUE(full.ok);
  EXPECT_EQ(full.result.distinctColours, 257u);
  EXPECT_FALSE(full.result.exact);
}

// A PNG file named as an icon opens as an icon of its one image (the record and
// rows are checked with the open cases above); one that breaks reports as a true-
// colour image does, and one whose header cannot be read, or is too large, is no
// candidate: today's report on a header that is no icon's.
TEST(TrueColourInspection, APngFileOpensItsImageOrReportsOnce) {
  const std::vector<uint8_t> png = fixtures::softAlphaPng(24, 20);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* failure;  // nullptr: it opens
  } cases[] = {
      {"whole", png, nullptr},
      {"without its IEND", std::vector<uint8_t>(png.begin(), png.end() - 12), nullptr},
      {"cut in its image data", cutPng(24, 20), "TrueColourCutShort"},
      {"its image data corrupt", corruptPng(png), "TrueColourUnreadable"},
      {"cut inside its header", std::vector<uint8_t>(png.begin(), png.begin() + 20), "HeaderNotIcon"},
      {"the signature alone", std::vector<uint8_t>(png.begin(), png.begin() + 8), "HeaderNotIcon"},
      {"six bytes of the signature", std::vector<uint8_t>(png.begin(), png.begin() + 6), "HeaderNotIcon"},
      {"five bytes", std::vector<uint8_t>(png.begin(), png.begin() + 5), "HeaderShort"},
      {"1025 wide", fixtures::softAlphaPng(1025, 1), "HeaderNotIcon"},
      {"the header's CRC wrong",
       [&] {
         std::vector<uint8_t> p = png;
         p[29] ^= 1;
         return p;
       }(),
       "HeaderNotIcon"},
  };
  for (const auto& c : cases) {
    RecordingInspection platform;
    const InspectionResult r = inspect(c.file, platform);
    EXPECT_EQ(platform.workTaken, platform.workReleased) << c.what;
    if (!c.failure) {
      ASSERT_TRUE(r.ok) << c.what << platform.log;
      EXPECT_EQ(loadU32(&platform.record[info::kPaletteOffset]), 0u) << c.what;
      EXPECT_EQ(loadU32(&platform.record[info::kPixelOffset]), 0u) << c.what;
      EXPECT_EQ(loadU32(&platform.record[info::kWidth]), 24u) << c.what;
      EXPECT_EQ(loadU32(&platform.record[info::kHeight]), 20u) << c.what;
      continue;
    }
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.result, 0) << c.what;
    ASSERT_EQ(platform.reports.size(), 1u) << c.what << platform.log;
    EXPECT_STREQ(failureRow(platform.reports[0]).name, c.failure) << c.what;
    EXPECT_EQ(platform.workTaken, std::string(c.failure).rfind("TrueColour", 0) == 0 ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace vuzazo
