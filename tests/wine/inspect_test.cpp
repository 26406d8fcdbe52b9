// qvIcoGetFileData in the shipped module: the image it chooses, the record it
// fills byte by byte, the palette and white index, and every way it fails, each
// with one report, its result, and nothing left allocated, locked or created.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/host_side/host_record_layout.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/wine/harness/host_record.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/temp_file.h"

using fixtures::buildIcon;
using fixtures::cut;
using fixtures::IconImage;
using fixtures::makeImage;
using fixtures::poke;

namespace {

using namespace vuzazo::hostrec;

// Record offsets, written out here as the host defines them.

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Least significant byte first, the order the record stores its numbers in: 1064 is 0x0428, so
  // it becomes 28 04 00 00. The caller must leave four bytes of room at `at`, since nothing here
  // checks the range.
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// Asks the display itself for the value the module is expected to have used, so the expected
// resolution follows the machine the test runs on instead of being a fixed number.
int displayCaps(int index) {
  HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  const int v = GetDeviceCaps(dc, index);
  DeleteDC(dc);
  return v;
}

// Each test writes an icon to disk, has the module inspect it through inspect(), and then asks the
// spy what the module called, reported and left behind. The spy is built from the module's handle,
// so `module` has to stay declared before `spy`: members are initialised in that order.
class Inspect : public ::testing::Test {
 protected:
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy{module.handle};

  // The result is the caller's to deal with: null, kMinusOne, or a record that the tests hand to a
  // HostRecord. The file is declared before its open handle, so the handle goes first on the way
  // out, after the module has returned.
  HGLOBAL inspect(const std::vector<uint8_t>& bytes) {
    TempFile file(bytes);
    HostFile open(file.openRead());
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a handle.
    EXPECT_NE(open.get(), HFILE_ERROR);
    // Words 2 to 4 are not the module's to read.
    return module.qvIcoGetFileData(open.get(), 0x12345678, -1, 0x7fffffff);
  }

  // Nothing of the module's is left: every block freed, every lock undone, every
  // palette it made deleted or handed over.
  void expectNothingLeft(const std::string& what) {
    EXPECT_TRUE(spy.liveBlocks().empty()) << what << ": " << spy.liveBlocks().size() << " block(s) left";
    EXPECT_EQ(spy.outstandingLocks(), 0) << what;
    EXPECT_TRUE(spy.liveGdiObjects().empty()) << what << ": a palette was left";
  }

  // The ASSERT guards the access to element 0, but it leaves only this helper; the calling test
  // goes on to its next check. Operation 731 and stage 1 are the same for each inspection failure,
  // and step, message and text tell the failures apart.
  void expectOneReport(const std::string& what, int step, int id, const char* text) {
    ASSERT_EQ(spy.reports().size(), 1u) << what;
    const Report& r = spy.reports()[0];
    EXPECT_EQ(r.operation, 731) << what;
    EXPECT_EQ(r.stage, 1) << what;
    EXPECT_EQ(r.step, step) << what;
    EXPECT_EQ(r.messageId, id) << what;
    EXPECT_EQ(r.text, text) << what;
  }

  // Calls since the last reset (the spy's own counts run over the whole test).
  int called(Fn fn) const { return int(spy.callsOf(fn).size()); }

  // Tests that loop over a table call this at the top of each row, so the faults armed, reports
  // made and calls logged for one row do not count in the next. Faults must therefore be armed
  // after it.
  void reset() {
    spy.clearReports();
    spy.clearFaults();
    spy.clearLog();
  }
};

// ---------------------------------------------------------------------------
// The record

struct RecordCase {
  const char* what;
  // A function instead of a ready list, so that each run gets fresh images. Their imageOffset is
  // read only after buildIcon has laid out the file.
  std::function<std::vector<IconImage>()> images;
  size_t chosen;
  // Follows the depth the image is opened at: 64 for black and white, 8 for 16 colours, 4 for 256
  // colours.
  int32_t dataType;
  int32_t bitsPerPixel;
  // 0 for black and white, where the host supplies the palette; otherwise 16 or 256, even when the
  // file's own table is shorter.
  uint32_t colorCount;
  // The 40-byte bitmap header plus four bytes for each stored table entry: 40 + 16 * 4 = 104, 40 +
  // 256 * 4 = 1064, and 40 + 2 * 4 = 48 for black and white, whose table is skipped but still lies
  // before the pixels.
  uint32_t pixelAfterImage;  // pixelOffset - image offset
  // The last white entry of the table wins, so whites at 7 and 15 give 15. Without one it is the
  // index picked from the transparent pixels, or 0.
  uint8_t whiteIndex;
  bool zeroBitCount = false;  // the file's biBitCount set to 0, as some writers leave it
};

// The image is taken by value and returned changed, so these helpers can be nested around
// makeImage. Each index must lie inside the palette the image already has.
IconImage withWhite(IconImage image, std::vector<unsigned> whites) {
  for (unsigned i : whites) image.palette[i] = {255, 255, 255, 0};
  return image;
}

// Changes only the depth in the bitmap header. Combined with withCount, which changes only the
// colour count, it makes the two disagree, and the rows that do so show that the header wins.
IconImage withBitCount(IconImage image, uint16_t biBitCount) {
  image.biBitCount = biBitCount;
  return image;
}

IconImage withCount(IconImage image, uint8_t colorCount) {
  image.colorCount = colorCount;
  return image;
}

// Transparent pixels: the image's outer ring, stored as index 0; or its top-left one.
IconImage bordered(IconImage image) {
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x)
      if (x == 0 || y == 0 || x == image.width - 1u || y == image.height - 1u) {
        // Mask and pixels share one index, row by row: in a 48-pixel-wide image the last pixel of
        // row 1 is 1 * 48 + 47 = 95. Both are set, so the ring is transparent and stored as index
        // 0.
        image.mask[y * image.width + x] = 1;
        image.pixels[y * image.width + x] = 0;
      }
  return image;
}
// Only the mask changes here; the pixel keeps its stored index. One transparent pixel is enough to
// make the module look for an index to turn white.
IconImage corner(IconImage image) {
  image.mask[0] = 1;
  return image;
}

// The builder always writes the bits it stored; a biBitCount of 0 is put in after.
std::vector<uint8_t> zeroBitCount(std::vector<uint8_t> file, uint32_t imageOffset) {
  // biBitCount is the 16-bit field at offset 14 of the bitmap header, after three 4-byte fields
  // and the 2-byte plane count. Both of its bytes have to be cleared.
  file[imageOffset + 14] = 0;
  file[imageOffset + 15] = 0;
  return file;
}

const RecordCase kRecords[] = {
    {"16 colours, white at 7 and 15",
     [] {
       return std::vector<IconImage>{withWhite(makeImage(32, 32, 16), {7, 15})};
     },
     0, 8, 8, 16, 104, 15},
    {"16 colours without white", [] { return std::vector<IconImage>{makeImage(32, 32, 16)}; }, 0, 8, 8, 16, 104, 0},
    {"256 colours, white at 200", [] { return std::vector<IconImage>{withWhite(makeImage(30, 5, 0), {200})}; }, 0, 4, 8,
     256, 1064, 200},
    {"black and white ignores the file's own table",
     [] { return std::vector<IconImage>{withWhite(makeImage(17, 3, 2), {0})}; }, 0, 64, 1, 0, 48, 0},
    {"8 colours read as 16", [] { return std::vector<IconImage>{withWhite(makeImage(24, 24, 8), {3})}; }, 0, 8, 8, 16,
     104, 3},
    {"the chosen image of three, at its own offset",
     [] {
       return std::vector<IconImage>{makeImage(16, 16, 0), withWhite(makeImage(48, 40, 16), {1}), makeImage(32, 32, 2)};
     },
     1, 8, 8, 16, 104, 1},
    // The bitmap header's own bit count decides the depth; without one, the count.
    {"colour count 0 but 4 bits per pixel",
     [] { return std::vector<IconImage>{withBitCount(withCount(withWhite(makeImage(8, 8, 16), {9}), 0), 4)}; }, 0, 8, 8,
     16, 104, 9},
    {"colour count 16 but 8 bits per pixel",
     [] { return std::vector<IconImage>{withBitCount(withCount(withWhite(makeImage(8, 8, 0), {255}), 16), 8)}; }, 0, 4,
     8, 256, 1064, 255},
    {"colour count 4 with 4 bits per pixel",
     [] { return std::vector<IconImage>{withBitCount(withCount(makeImage(8, 8, 16), 4), 4)}; }, 0, 8, 8, 16, 104, 0},
    {"colour count 2 with 4 bits per pixel",
     [] { return std::vector<IconImage>{withBitCount(withCount(makeImage(8, 8, 16), 2), 4)}; }, 0, 8, 8, 16, 104, 0},
    {"no bit count: 16 colours by the count", [] { return std::vector<IconImage>{makeImage(8, 8, 16)}; }, 0, 8, 8, 16,
     104, 0, true},
    {"no bit count: 256 colours by the count", [] { return std::vector<IconImage>{makeImage(8, 8, 0)}; }, 0, 4, 8, 256,
     1064, 0, true},
    {"no bit count: 2 colours by the count", [] { return std::vector<IconImage>{makeImage(8, 8, 2)}; }, 0, 64, 1, 0, 48,
     0, true},
    // No white in the table and transparent pixels: the lowest index no opaque
    // pixel uses becomes white.
    {"256 colours without white, the border transparent as index 0",
     [] { return std::vector<IconImage>{bordered(makeImage(48, 48, 0))}; }, 0, 4, 8, 256, 1064, 0},
    {"16 colours without white, every index used", [] { return std::vector<IconImage>{corner(makeImage(9, 9, 16))}; },
     0, 8, 8, 16, 104, 5},
    // A table as long as biClrUsed: 5 entries, then black, the pixels straight after.
    {"256 colours, a table of 5",
     [] { return std::vector<IconImage>{corner(foldIndices(shortTable(makeImage(12, 12, 0), 5), 5))}; }, 0, 4, 8, 256,
     60, 5},
    {"16 colours, a table of 3 with white",
     [] {
       return std::vector<IconImage>{withWhite(corner(foldIndices(shortTable(makeImage(12, 12, 16), 3), 3)), {1})};
     },
     0, 8, 8, 16, 52, 1},
};

// Builds the whole expected record in memory and compares it with the module's, then checks the
// palette and the calls made on the way. A new row in kRecords gets all of these checks without
// further code.
TEST_F(Inspect, FillsTheRecordByteForByteWithZerosEverywhereElse) {
  // The record holds the display's dots per inch times 10000, so 96 becomes 960000.
  const int32_t xRes = displayCaps(LOGPIXELSX) * 10000;
  const int32_t yRes = displayCaps(LOGPIXELSY) * 10000;
  for (const auto& c : kRecords) {
    reset();
    std::vector<IconImage> images = c.images();
    std::vector<uint8_t> file = buildIcon(images);
    // Taken after buildIcon, because the offsets that the expectations are built from are only
    // known once the file is laid out.
    const IconImage& image = images[c.chosen];
    if (c.zeroBitCount) file = zeroBitCount(file, image.imageOffset);
    HGLOBAL handle = inspect(file);
    // The module has two failure results, null and kMinusOne, and both have to be ruled out before
    // the handle is used as a memory block.
    ASSERT_NE(handle, nullptr) << c.what;
    ASSERT_NE(handle, kMinusOne) << c.what;
    EXPECT_TRUE(spy.reports().empty()) << c.what;
    EXPECT_EQ(GlobalSize(handle), kRecordSize) << c.what;
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u) << c.what << ": the record is still locked";
    // The record is wrapped before the check for leftovers, because until then it is itself a
    // block that came from the module and would be counted as one left behind.
    HostRecord record(handle, &spy);
    expectNothingLeft(c.what);

    // Starts as all zeros and sets only the fields that are known, so a stray byte written
    // anywhere else in the record fails the comparison below.
    std::vector<uint8_t> want(kRecordSize, 0);
    put16(want, kHostValue560, 1);
    put16(want, kHostValue562, 1);
    put32(want, kReadable, 1);
    put32(want, kHostValue584, 1);
    put32(want, kBitsPerPixel, uint32_t(c.bitsPerPixel));
    put32(want, kWidth, image.width);
    put32(want, kHeight, image.height);
    put32(want, kXResolution, uint32_t(xRes));
    put32(want, kYResolution, uint32_t(yRes));
    put32(want, kDataType, uint32_t(c.dataType));
    // Taken from the record itself, as the handle's value cannot be known beforehand. The checks
    // further down establish that it is a real palette with the right contents.
    put32(want, kPalette, uint32_t(uintptr_t(record.palette())));
    put32(want, kTag, 26);
    put32(want, kHostValue692, 0xFFFFFFFFu);
    // The colour table follows the 40-byte bitmap header directly. The offset is filled in for
    // black and white too, although that table is not used.
    put32(want, kPaletteOffset, image.imageOffset + 40);
    put32(want, kPixelOffset, image.imageOffset + c.pixelAfterImage);
    put32(want, kColorCount, c.colorCount);
    want[kWhiteIndex] = c.whiteIndex;
    const std::vector<uint8_t> got = record.bytes();
    ASSERT_EQ(got.size(), kRecordSize) << c.what;
    // Compared one by one so that a failure lists each wrong offset. The casts to int make the
    // bytes print as numbers rather than characters.
    for (size_t i = 0; i < kRecordSize; ++i) EXPECT_EQ(int(got[i]), int(want[i])) << c.what << ", byte " << i;
    ASSERT_NE(record.palette(), nullptr) << c.what;

    if (c.dataType == 64) {
      // The host's palette, asked for with 2 and 0; the file's table is not read.
      const auto asked = spy.callsOf(Fn::HostCreatePalette);
      ASSERT_EQ(asked.size(), 1u) << c.what;
      EXPECT_EQ(asked[0].args[0], 2u);
      EXPECT_EQ(asked[0].args[1], 0u);
      EXPECT_EQ(asked[0].result, uintptr_t(record.palette()));
      EXPECT_EQ(called(Fn::CreatePalette), 0) << c.what;
      // One read for the file header, one for each directory entry and one for the bitmap header:
      // 3 for a single image. A further read would mean that the colour table had been fetched
      // after all.
      EXPECT_EQ(called(Fn::Lread), 2 + int(images.size())) << c.what << ": header, entries, bitmap header only";
    } else {
      EXPECT_EQ(called(Fn::HostCreatePalette), 0) << c.what;
      // The palette holds the file's colour table, red, green, blue and flags,
      // black after a short one, and the white of transparent pixels where the
      // table had none.
      const unsigned n = c.colorCount;
      const fixtures::OpenedPalette opened = fixtures::openedPalette(image);
      EXPECT_EQ(opened.white, c.whiteIndex) << c.what;
      // Room for one entry more than expected, and one more is asked for: a palette that is too
      // long returns n + 1 and fails, where asking for n would hide it.
      std::vector<PALETTEENTRY> entries(n + 1);
      ASSERT_EQ(GetPaletteEntries(record.palette(), 0, n + 1, entries.data()), n) << c.what;
      for (unsigned j = 0; j < n; ++j) {
        // The file stores blue, green, red and then the reserved byte, which is why red is
        // compared with q[2] and blue with q[0].
        const fixtures::Rgbq q = opened.entries[j];
        EXPECT_EQ(entries[j].peRed, q[2]) << c.what << " entry " << j;
        EXPECT_EQ(entries[j].peGreen, q[1]) << c.what << " entry " << j;
        EXPECT_EQ(entries[j].peBlue, q[0]) << c.what << " entry " << j;
      }
      // Every working block was freed, and no more were taken: the palette's two,
      // and without white in the table one for the image's rows and mask, sized so.
      bool tableWhite = false;
      // Three channels of 255 add up to 765, a sum no other colour can reach. The reserved byte is
      // left out of it.
      for (unsigned j = 0; j < image.palette.size(); ++j)
        tableWhite |= image.palette[j][0] + image.palette[j][1] + image.palette[j][2] == 765;
      const auto allocs = spy.callsOf(Fn::GlobalAlloc);
      // In order: the record, the colour table block, the palette block and, only where the table
      // has no white, the block for rows and mask. The fourth is expected even in rows whose white
      // index ends up as 0.
      ASSERT_EQ(allocs.size(), tableWhite ? 3u : 4u) << c.what;
      if (!tableWhite) {
        // Rows are padded to four bytes, at one byte a pixel for 256 colours and half a byte for
        // 16; the mask has one bit a pixel. For 9 by 9 in 16 colours that is 16 / 8 * 4 = 8 bytes
        // plus 40 / 32 * 4 = 4, times 9 rows, so 108.
        const uint32_t rowBytes = n == 256 ? (image.width + 3u) / 4 * 4 : (image.width + 7u) / 8 * 4;
        EXPECT_EQ(allocs[3].args[1], image.height * (rowBytes + (image.width + 31u) / 32 * 4)) << c.what;
      }
    }
  }
}

TEST_F(Inspect, PaletteFlagsKeepTheStoredReservedByte) {
  IconImage image = makeImage(4, 4, 16);
  // Stored as blue, green, red, reserved, so red must come back as 30. Entry 3 is left alone to
  // show that the flag stays with its own entry.
  image.palette[2] = {10, 20, 30, PC_RESERVED};
  HGLOBAL handle = inspect(buildIcon({image}));
  ASSERT_NE(handle, nullptr);
  HostRecord record(handle, &spy);
  PALETTEENTRY e[16];
  ASSERT_EQ(GetPaletteEntries(record.palette(), 0, 16, e), 16u);
  EXPECT_EQ(e[2].peRed, 30);
  EXPECT_EQ(e[2].peFlags, PC_RESERVED);
  EXPECT_EQ(e[3].peFlags, 0);
}

TEST_F(Inspect, TakesTheResolutionFromTheDisplayAndReleasesTheContext) {
  HGLOBAL handle = inspect(buildIcon({makeImage(8, 8, 16)}));
  ASSERT_NE(handle, nullptr);
  HostRecord record(handle, &spy);
  const auto made = spy.callsOf(Fn::CreateICA);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(made[0].args[0]), "DISPLAY");
  const auto deleted = spy.callsOf(Fn::DeleteDC);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].args[0], made[0].result);
  const auto caps = spy.callsOf(Fn::GetDeviceCaps);
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(record.u32(kXResolution),
            uint32_t(caps[0].args[1] == LOGPIXELSX ? caps[0].result : caps[1].result) * 10000);
  EXPECT_EQ(record.u32(kYResolution),
            uint32_t(caps[0].args[1] == LOGPIXELSY ? caps[0].result : caps[1].result) * 10000);

  // Without an information context the resolution stays 0 and the file still opens.
  reset();
  spy.failEvery(Fn::CreateICA);
  HGLOBAL second = inspect(buildIcon({makeImage(8, 8, 16)}));
  ASSERT_NE(second, nullptr);
  HostRecord other(second, &spy);
  EXPECT_TRUE(spy.reports().empty());
  EXPECT_EQ(other.u32(kXResolution), 0u);
  EXPECT_EQ(other.u32(kYResolution), 0u);
  EXPECT_EQ(called(Fn::DeleteDC), 0);
}

// ---------------------------------------------------------------------------
// The choice of image, through the module

struct Entry {
  // In the directory a colour count of 0 stands for 256 colours, and makeImage takes it the same
  // way. bitCount is the directory entry's own depth field.
  uint8_t w, h, colours;
  uint16_t bitCount;
};

IconImage imageFor(const Entry& e) {
  IconImage image = makeImage(e.w, e.h, e.colours == 8 ? 8 : e.colours);
  image.entryBitCount = e.bitCount;
  // Only the true-colour depths are copied into the bitmap header. With 4, 8 or 0 the header keeps
  // the depth makeImage gave it, so those images stay ordinary palette images.
  if (e.bitCount == 16 || e.bitCount == 24 || e.bitCount == 32) image.biBitCount = e.bitCount;
  return image;
}

struct ChoiceCase {
  const char* what;
  std::vector<Entry> entries;
  int chosen;  // -1: the file fails
  int failStep;
  bool trueColour = false;  // the chosen image is opened as true colour: both offsets at its block
};

const ChoiceCase kChoices[] = {
    {"16 colours stay before a larger 256", {{32, 32, 16, 0}, {48, 48, 0, 0}}, 0, 0},
    {"a larger 16 replaces 256", {{32, 32, 0, 0}, {48, 48, 16, 0}}, 1, 0},
    {"the same size does not replace", {{32, 32, 2, 0}, {32, 32, 16, 0}}, 0, 0},
    {"8 colours never replace 16", {{16, 16, 16, 0}, {32, 32, 8, 0}}, 0, 0},
    {"8 colours replace 256", {{16, 16, 0, 0}, {32, 32, 8, 0}}, 1, 0},
    {"wider only is not larger", {{16, 16, 16, 0}, {32, 16, 16, 0}}, 0, 0},
    {"the largest of three", {{16, 16, 2, 0}, {32, 32, 16, 0}, {24, 48, 16, 0}}, 1, 0},
    {"an entry of width 0 is skipped", {{0, 64, 16, 0}, {16, 16, 16, 0}}, 1, 0},
    // Nothing is chosen, and the block, a 4-bit bitmap of no pixels, is a
    // damaged true-colour candidate: corrupt, step 7.
    {"the only entry has width 0", {{0, 32, 16, 0}}, -1, 7},
    {"the only entry has height 0", {{32, 0, 16, 0}}, -1, 7},
    // True colour.
    {"a larger true-colour entry is passed over", {{16, 16, 0, 8}, {48, 48, 0, 32}}, 0, 0},
    {"a true-colour entry first", {{48, 48, 0, 32}, {16, 16, 16, 4}}, 1, 0},
    {"only true-colour entries: the larger opens as true colour", {{16, 16, 0, 24}, {32, 32, 0, 32}}, 1, 0, true},
    {"a true-colour entry and one of width 0: it opens as true colour", {{32, 32, 0, 16}, {0, 16, 16, 0}}, 0, 0, true},
};

TEST_F(Inspect, ChoosesTheImageTheDirectoryRulesSelect) {
  for (const auto& c : kChoices) {
    reset();
    std::vector<IconImage> images;
    for (const Entry& e : c.entries) images.push_back(imageFor(e));
    const std::vector<uint8_t> file = buildIcon(images);
    HGLOBAL handle = inspect(file);
    if (c.chosen < 0) {
      EXPECT_EQ(handle, nullptr) << c.what;
      ASSERT_EQ(spy.reports().size(), 1u) << c.what;
      // Only the step is checked here; the message number and text that belong to it are covered
      // by the failure table below.
      EXPECT_EQ(spy.reports()[0].step, c.failStep) << c.what;
      expectNothingLeft(c.what);
      continue;
    }
    ASSERT_NE(handle, nullptr) << c.what;
    ASSERT_NE(handle, kMinusOne) << c.what;
    HostRecord record(handle, &spy);
    const IconImage& want = images[c.chosen];
    EXPECT_EQ(record.u32(kWidth), want.width) << c.what;
    EXPECT_EQ(record.u32(kHeight), want.height) << c.what;
    // A palette image has its table 40 bytes into its block. For true colour both offsets point at
    // the start of the block, where the bitmap header is.
    EXPECT_EQ(record.u32(kPaletteOffset), want.imageOffset + (c.trueColour ? 0 : 40)) << c.what;
    if (c.trueColour) {
      EXPECT_EQ(record.u32(kPixelOffset), want.imageOffset) << c.what;
    }
    EXPECT_TRUE(spy.reports().empty()) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Failures

struct FailureCase {
  const char* what;
  std::function<std::vector<uint8_t>()> file;
  // Arms the spy for this row. It runs after reset() and after the file's bytes are built, so it
  // is aimed at the inspection alone.
  std::function<void(PlatformSpy&)> faults;
  int step;
  // Steps 1 to 5 and 7 return null, for a file that cannot be opened as an icon; steps 6, 9 and 10
  // return kMinusOne.
  HGLOBAL result;
};

constexpr const char* kUnknown = "Unknown file format.";
constexpr const char* kUnsupported = "Unknown file format or file with unsupported characteristics.";
constexpr const char* kNoMemory = "Insufficient global memory.";
constexpr const char* kNoPalette = "Unable to create color palette.";

std::vector<uint8_t> sixteen() { return buildIcon({makeImage(32, 32, 16)}); }
std::vector<uint8_t> blackWhite() { return buildIcon({makeImage(32, 32, 2)}); }
// The single image's block starts after the header and one entry.
constexpr size_t kImage = 22;

void noFaults(PlatformSpy&) {}

const FailureCase kFailures[] = {
    {"empty file", [] { return std::vector<uint8_t>{}; }, noFaults, 1, nullptr},
    {"header of 5 bytes", [] { return cut(sixteen(), 5); }, noFaults, 1, nullptr},
    {"header read short", sixteen, [](PlatformSpy& s) { s.failNth(Fn::Lread, 1); }, 1, nullptr},
    {"reserved word 1", [] { return poke(sixteen(), 0, 1, 2); }, noFaults, 2, nullptr},
    {"type 2 (cursor)", [] { return poke(sixteen(), 2, 2, 2); }, noFaults, 2, nullptr},
    {"type 0", [] { return poke(sixteen(), 2, 0, 2); }, noFaults, 2, nullptr},
    {"entry cut short", [] { return cut(sixteen(), 21); }, noFaults, 3, nullptr},
    {"second entry missing", [] { return poke(cut(sixteen(), 22), 4, 2, 2); }, noFaults, 3, nullptr},
    {"entry read short", sixteen, [](PlatformSpy& s) { s.failNth(Fn::Lread, 2); }, 3, nullptr},
    {"bitmap header cut short", [] { return cut(sixteen(), kImage + 39); }, noFaults, 4, nullptr},
    {"bitmap header read short", sixteen, [](PlatformSpy& s) { s.failNth(Fn::Lread, 3); }, 4, nullptr},
    {"image offset past the end", [] { return poke(sixteen(), 18, 100000, 4); }, noFaults, 4, nullptr},
    {"image offset beyond what a seek takes", [] { return poke(sixteen(), 18, 0x80000010u, 4); }, noFaults, 4, nullptr},
    {"idCount 0 in a 6-byte file", [] { return cut(poke(sixteen(), 4, 0, 2), 6); }, noFaults, 4, nullptr},
    {"idCount 0", [] { return poke(sixteen(), 4, 0, 2); }, noFaults, 5, nullptr},
    {"biSize 12", [] { return poke(sixteen(), kImage, 12, 4); }, noFaults, 5, nullptr},
    {"biSize 108", [] { return poke(sixteen(), kImage, 108, 4); }, noFaults, 5, nullptr},
    {"biSize 0", [] { return poke(sixteen(), kImage, 0, 4); }, noFaults, 5, nullptr},
    {"record not allocated", sixteen, [](PlatformSpy& s) { s.failNth(Fn::GlobalAlloc, 1); }, 6, kMinusOne},
    {"record not locked", sixteen, [](PlatformSpy& s) { s.failNth(Fn::GlobalLock, 1); }, 6, kMinusOne},
    {"colour count 4 with no bit count",
     [] { return zeroBitCount(buildIcon({withCount(makeImage(8, 8, 16), 4)}), kImage); }, noFaults, 7, nullptr},
    {"colour count 255 with no bit count",
     [] { return zeroBitCount(buildIcon({withCount(makeImage(8, 8, 16), 255)}), kImage); }, noFaults, 7, nullptr},
    // A true-colour header whose block is too short for its rows: the image is cut short.
    {"24 bits behind a colour count of 16", [] { return poke(sixteen(), kImage + 14, 24, 2); }, noFaults, 4, nullptr},
    {"2 bits per pixel", [] { return poke(sixteen(), kImage + 14, 2, 2); }, noFaults, 7, nullptr},
    {"only a true-colour entry too wide to be opened",
     [] {
       return poke(buildIcon({imageFor({32, 32, 0, 32})}), kImage + 4, 2000, 4);
     },
     noFaults, 7, nullptr},
    {"host palette refused", blackWhite, [](PlatformSpy& s) { s.failNth(Fn::HostCreatePalette, 1); }, 9, kMinusOne},
    {"colour table block not allocated", sixteen, [](PlatformSpy& s) { s.failNth(Fn::GlobalAlloc, 2); }, 10, kMinusOne},
    {"colour table block not locked", sixteen, [](PlatformSpy& s) { s.failNth(Fn::GlobalLock, 2); }, 10, kMinusOne},
    {"palette block not allocated", sixteen, [](PlatformSpy& s) { s.failNth(Fn::GlobalAlloc, 3); }, 10, kMinusOne},
    {"palette block not locked", sixteen, [](PlatformSpy& s) { s.failNth(Fn::GlobalLock, 3); }, 10, kMinusOne},
    {"colour table read short", sixteen, [](PlatformSpy& s) { s.failNth(Fn::Lread, 4); }, 10, kMinusOne},
    {"colour table cut short", [] { return cut(sixteen(), kImage + 40 + 63); }, noFaults, 10, kMinusOne},
    {"256-colour table cut short", [] { return cut(buildIcon({makeImage(8, 8, 0)}), kImage + 40 + 1023); }, noFaults,
     10, kMinusOne},
    {"CreatePalette fails", sixteen, [](PlatformSpy& s) { s.failNth(Fn::CreatePalette, 1); }, 10, kMinusOne},
};

TEST_F(Inspect, EachFailureReportsOnceAndLeavesNothingBehind) {
  for (const auto& c : kFailures) {
    reset();
    const std::vector<uint8_t> file = c.file();
    c.faults(spy);
    HGLOBAL handle = inspect(file);
    EXPECT_EQ(handle, c.result) << c.what;
    // Four messages cover all the steps: 7015 for step 6, 7023 for step 7, 7025 for 9 and 10, and
    // 7020 for 1 to 5. The text below is chosen by the same tests and has to be changed along with
    // them.
    const int id = c.step == 6 ? 7015 : c.step == 7 ? 7023 : c.step >= 9 ? 7025 : 7020;
    const char* text = c.step == 6 ? kNoMemory : c.step == 7 ? kUnsupported : c.step >= 9 ? kNoPalette : kUnknown;
    expectOneReport(c.what, c.step, id, text);
    expectNothingLeft(c.what);
    // Reached with a real handle only if the row has already failed. The record is then handed to
    // a temporary HostRecord instead of being dropped.
    if (handle && handle != kMinusOne) HostRecord(handle, &spy);
  }
}

TEST_F(Inspect, TheColourTableStepTakesAndFreesBothBlocks) {
  // The read of the table fails after both blocks are taken and locked.
  spy.failNth(Fn::Lread, 4);
  EXPECT_EQ(inspect(sixteen()), kMinusOne);
  EXPECT_EQ(called(Fn::GlobalAlloc), 3);
  const auto allocs = spy.callsOf(Fn::GlobalAlloc);
  // The sizes in the order they are taken: 762 bytes for the record, 4 * 16 + 4 = 68 for the
  // colour table and 4 * 16 + 10 = 74 for the palette.
  EXPECT_EQ(allocs[0].args[1], 762u);
  EXPECT_EQ(allocs[1].args[1], 4u * 16 + 4);
  EXPECT_EQ(allocs[2].args[1], 4u * 16 + 10);
  for (const Call& a : allocs) EXPECT_EQ(a.args[0], uintptr_t(GMEM_MOVEABLE | GMEM_ZEROINIT));
  // Three and not two: the record is given up as well, since the call returns kMinusOne instead of
  // a handle.
  EXPECT_EQ(called(Fn::GlobalFree), 3);
  EXPECT_EQ(called(Fn::CreatePalette), 0);
  expectNothingLeft("short colour table");
}

// Every prefix of a valid file fails cleanly, with the step its length calls for,
// until the file holds all that inspection reads.
TEST_F(Inspect, EveryCutShortFileFailsAtItsStage) {
  struct Sweep {
    const char* what;
    std::vector<IconImage> images;
    size_t chosen;
    // What inspection must be able to read after the bitmap header: 16 * 4 = 64 or 256 * 4 = 1024,
    // and 0 for black and white, whose table is not read.
    unsigned tableBytes;
  };
  const Sweep sweeps[] = {
      {"16 colours, second of two", {makeImage(8, 8, 2), makeImage(16, 16, 16)}, 1, 64},
      {"black and white", {makeImage(8, 8, 2)}, 0, 0},
      {"256 colours", {makeImage(4, 4, 0)}, 0, 1024},
  };
  for (const Sweep& s : sweeps) {
    // A copy that can be changed, because the offsets are filled in while the file is built and
    // the sweep itself is const.
    std::vector<IconImage> images = s.images;
    const std::vector<uint8_t> file = buildIcon(images);
    const size_t entriesEnd = 6 + 16 * images.size();
    const size_t image = images[s.chosen].imageOffset;
    // For a single black and white image this is 22 + 40 = 62 bytes, for the 256-colour one 22 +
    // 40 + 1024 = 1086.
    const size_t needed = image + 40 + s.tableBytes;
    for (size_t n = 0; n <= needed; ++n) {
      reset();
      const std::string what = std::string(s.what) + ", " + std::to_string(n) + " bytes";
      HGLOBAL handle = inspect(cut(file, n));
      // The file now ends right after the colour table, with no pixel rows or mask behind it.
      // Inspection must still succeed without a report, even though these tables have no white.
      if (n == needed) {
        ASSERT_NE(handle, nullptr) << what;
        ASSERT_NE(handle, kMinusOne) << what;
        EXPECT_TRUE(spy.reports().empty()) << what;
        HostRecord record(handle, &spy);
        expectNothingLeft(what);
        continue;
      }
      // With two entries the directory ends at 6 + 32 = 38, so 0 to 5 bytes give step 1, 6 to 37
      // step 3, and from 38 up to the end of the chosen bitmap header step 4. Step 2 cannot occur,
      // as the bytes that are present are valid. Black and white never gets to step 10, because
      // its needed length ends with the header.
      const int step = n < 6 ? 1 : n < entriesEnd ? 3 : n < image + 40 ? 4 : 10;
      const int id = step == 10 ? 7025 : 7020;
      expectOneReport(what, step, id, step == 10 ? kNoPalette : kUnknown);
      EXPECT_EQ(handle, step == 10 ? kMinusOne : nullptr) << what;
      expectNothingLeft(what);
    }
  }
}

}  // namespace
