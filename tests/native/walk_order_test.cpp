// The order in which inspection's and decoding's walks ask the platform for
// things and report, over a BufferSource and a platform that logs every call and
// can refuse one: the Win32 glue only answers these calls, so this order is the
// module's. Each failure is reported once, after the working blocks of the
// colour table are given back; the late step-7 report comes after the record and
// the resolution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/interface/failures.h"
#include "core/interface/image_file_info.h"
#include "core/ico/decoding_walk.h"
#include "core/ico/inspection_walk.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/recording_decoding.h"
#include "tests/kit/recording_inspection.h"
#include "tests/kit/recording_source.h"

namespace vuzazo {
namespace {

using fixtures::buildIcon;
using fixtures::cut;
using fixtures::makeImage;
using fixtures::poke;
using fixtures::RecordingInspection;

// The pattern's table has no white, and its mask is opaque.
std::vector<uint8_t> sixteen() { return buildIcon({makeImage(8, 8, 16)}); }
std::vector<uint8_t> sixteenWithWhite() {
  fixtures::IconImage image = makeImage(8, 8, 16);
  image.palette[4] = {255, 255, 255, 0};
  return buildIcon({image});
}
// No white in the table and one transparent pixel: the rows and mask are read
// after the table, in the working block, before the palette is made.
std::vector<uint8_t> sixteenTransparent() {
  fixtures::IconImage image = makeImage(8, 8, 16);
  image.mask[9] = 1;
  return buildIcon({image});
}
std::vector<uint8_t> blackWhite() { return buildIcon({makeImage(8, 8, 2)}); }
std::vector<uint8_t> trueColourOnly() {
  fixtures::IconImage t = makeImage(8, 8, 0);
  t.entryBitCount = 32;
  t.biBitCount = 32;
  return buildIcon({t});
}
constexpr size_t kImage = 22;  // the one image's block

struct InspectionCase {
  const char* what;
  std::vector<uint8_t> file;
  const char* refuse;
  const char* log;
  int32_t result;  // 1 on success
};

TEST(InspectionWalk, AsksThePlatformInTheModulesOrderAndReportsOnce) {
  const InspectionCase cases[] = {
      {"16 colours with white", sixteenWithWhite(), "", " record lock resolution table palette close", 1},
      {"16 colours without white", sixteen(), "", " record lock resolution table work release palette close", 1},
      {"without white, transparent", sixteenTransparent(), "",
       " record lock resolution table work release palette close", 1},
      {"without white, no working block", sixteenTransparent(), "work",
       " record lock resolution table work! release palette close", 1},
      {"without white, the mask cut short", cut(sixteenTransparent(), kImage + 40 + 64 + 8 * 4 + 8 * 4 - 1), "",
       " record lock resolution table work release palette close", 1},
      {"black and white", blackWhite(), "", " record lock resolution hostPalette", 1},
      {"header short", cut(sixteen(), 5), "", " report:HeaderShort", 0},
      {"not an icon", poke(sixteen(), 2, 2, 2), "", " report:HeaderNotIcon", 0},
      {"entry short", cut(sixteen(), 21), "", " report:EntryShort", 0},
      {"bitmap header short", cut(sixteen(), kImage + 39), "", " report:BitmapHeaderShort", 0},
      {"biSize 108", poke(sixteen(), kImage, 108, 4), "", " report:BitmapHeaderNot40", 0},
      {"nothing chosen", poke(sixteen(), 4, 0, 2), "", " report:BitmapHeaderNot40", 0},
      // A file of true colour alone opens its image; one whose only true-colour
      // block cannot be a candidate fails as it always has.
      {"only true colour", trueColourOnly(), "",
       " work release record lock resolution paletteBlock palette closePalette", 1},
      {"a 24-bit header under a 16-colour entry", poke(sixteen(), kImage + 14, 24, 2), "",
       " work release report:TrueColourCutShort", 0},
      {"a 24-bit header too wide to be tried", poke(poke(sixteen(), kImage + 14, 24, 2), kImage + 4, 2000, 4), "",
       " record lock resolution report:DepthUnsupported", 0},
      {"no record", sixteen(), "record", " record! report:RecordNotAllocated", -1},
      {"record not locked", sixteen(), "lock", " record lock! report:RecordNotAllocated", -1},
      {"no resolution", sixteenWithWhite(), "resolution", " record lock resolution! table palette close", 1},
      {"no host palette", blackWhite(), "hostPalette", " record lock resolution hostPalette! report:HostPaletteNotMade",
       -1},
      {"no table blocks", sixteen(), "table", " record lock resolution table! close report:PaletteNotMade", -1},
      {"table cut short", cut(sixteen(), kImage + 40 + 63), "",
       " record lock resolution table close report:PaletteNotMade", -1},
      {"no palette", sixteenWithWhite(), "palette",
       " record lock resolution table palette! close report:PaletteNotMade", -1},
      {"no palette after the look at the rows", sixteenTransparent(), "palette",
       " record lock resolution table work release palette! close report:PaletteNotMade", -1},
  };
  for (const InspectionCase& c : cases) {
    BufferSource file(c.file.data(), c.file.size());
    RecordingInspection platform(c.refuse);
    const InspectionResult r = inspectFile(file, platform);
    EXPECT_EQ(platform.log, c.log) << c.what;
    EXPECT_EQ(platform.misuse, "") << c.what;
    EXPECT_EQ(r.ok, c.result == 1) << c.what;
    if (!r.ok) EXPECT_EQ(r.result, c.result) << c.what;
  }
}

TEST(InspectionWalk, FillsTheRecordFromTheChosenImage) {
  fixtures::IconImage image = makeImage(8, 6, 16);  // larger both ways than the first: chosen
  image.palette[3] = {255, 255, 255, 0};
  image.palette[11] = {255, 255, 255, 0};
  std::vector<fixtures::IconImage> images{makeImage(4, 4, 2), image};
  const std::vector<uint8_t> bytes = buildIcon(images);
  BufferSource file(bytes.data(), bytes.size());
  RecordingInspection platform("resolution");
  ASSERT_TRUE(inspectFile(file, platform).ok);
  EXPECT_EQ(platform.misuse, "");
  const uint8_t* r = platform.record.data();
  EXPECT_EQ(loadU32(r + info::kTagOffset), info::kTag);
  EXPECT_EQ(loadU32(r + info::kWidth), 8u);
  EXPECT_EQ(loadU32(r + info::kHeight), 6u);
  EXPECT_EQ(loadI32(r + info::kDataType), info::DT_INDEXED16);
  EXPECT_EQ(loadU32(r + info::kPaletteOffset), images[1].imageOffset + 40);
  EXPECT_EQ(loadU32(r + info::kPixelOffset), images[1].imageOffset + 104);
  EXPECT_EQ(r[info::kWhiteIndex], 11);
  EXPECT_EQ(loadU32(r + info::kPalette), RecordingInspection::kPalette);
  // A refused resolution leaves the zero of the allocation.
  EXPECT_EQ(loadU32(r + info::kXResolution), 0u);
}

struct DecodingCase {
  const char* what;
  size_t cutBy;
  const char* refuse;
  int stopAt;      // the host stops at this row delivered, counted from 1 (0: never)
  uint32_t width;  // 0: the inspected width
  const char* log;
  int32_t result;
};

TEST(DecodingWalk, AsksThePlatformInTheModulesOrderAndReportsOnce) {
  // Three rows of 16 colours: a mask of 3 x 4 bytes at the end of the file, the
  // last stored row (the top one) just before it.
  const std::vector<uint8_t> bytes = buildIcon({makeImage(8, 3, 16)});
  BufferSource whole(bytes.data(), bytes.size());
  RecordingInspection inspection("");
  ASSERT_TRUE(inspectFile(whole, inspection).ok);
  EXPECT_EQ(inspection.misuse, "");
  const DecodingCase cases[] = {
      {"every row", 0, "", 0, 0, " block lock row2/5 row1/1 row0/3", 1},
      {"the host stops at the second row", 0, "", 2, 0, " block lock row2/5 row1/1", -1},
      {"no block", 0, "block", 0, 0, " block! report:RowBlockNotAllocated", 0},
      {"block not locked", 0, "lock", 0, 0, " block lock! report:RowBlockNotLocked", 0},
      {"mask short", 1, "", 0, 0, " block lock report:MaskShort", 0},
      {"a record too wide for any block", 0, "", 0, 0x40000000u, " report:RowBlockNotAllocated", 0},
  };
  for (const DecodingCase& c : cases) {
    std::vector<uint8_t> record = inspection.record;
    if (c.width) storeU32(record.data() + info::kWidth, c.width);
    BufferSource file(bytes.data(), bytes.size() - c.cutBy);
    fixtures::RecordingDecoding platform(c.refuse);
    platform.logRows = true;
    platform.stopAtRow = c.stopAt;
    platform.stopValue = -1;
    EXPECT_EQ(decodeRows(file, record.data(), platform), c.result) << c.what;
    EXPECT_EQ(platform.log, c.log) << c.what;
  }
  // A row read short: the file is whole, but its third read (the second row's)
  // gives nothing.
  fixtures::RecordingSource failing(bytes);
  failing.emptyRead = 3;
  fixtures::RecordingDecoding platform;
  platform.logRows = true;
  EXPECT_EQ(decodeRows(failing, inspection.record.data(), platform), 0);
  EXPECT_EQ(platform.log, " block lock row2/5 report:RowShort");
}

}  // namespace
}  // namespace vuzazo
