// qvIcoFileRead in the shipped module: the rows each data type delivers (numbers,
// flags, bytes, fill and mask), one block and H + 1 reads for H rows, the callback
// stopping the transfer, and every failure with its one report, the palette
// deleted and nothing left allocated or locked.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/host_side/host_record_layout.h"
#include "tests/kit/icon_builder.h"
#include "tests/wine/harness/host_record.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/row_sink.h"
#include "tests/wine/harness/temp_file.h"

using fixtures::buildIcon;
using fixtures::IconImage;
using fixtures::makeImage;
using fixtures::storedRowSize;

namespace {

using namespace vuzazo::hostrec;

bool insideModule(const void* p) {
  const auto* base = reinterpret_cast<const BYTE*>(VuzazoModule::shipped().handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto* q = static_cast<const BYTE*>(p);
  return q >= base && q < base + nt->OptionalHeader.SizeOfImage;
}

// Bits stored per pixel for a record data type.
unsigned bitsOf(int32_t dataType) { return dataType == 4 ? 8 : dataType == 8 ? 4 : 1; }

// Bytes of the row the module hands over: S for 256 colours and black and white,
// 2S for 16 colours.
size_t deliveredBytes(int32_t dataType, unsigned width) {
  const size_t s = storedRowSize(width, bitsOf(dataType));
  return dataType == 8 ? 2 * s : s;
}

// The row the host should see for picture row y, as far as the host may use it:
// W bytes of indexes, or (W + 7) / 8 bytes of packed bits.
std::vector<uint8_t> pictureRow(const IconImage& image, unsigned y, int32_t dataType, uint8_t white) {
  std::vector<uint8_t> row;
  if (dataType == 4 || dataType == 8) {
    for (unsigned x = 0; x < image.width; ++x) row.push_back(image.transparent(x, y) ? white : image.pixel(x, y));
  } else {
    row.assign((image.width + 7) / 8, 0);
    for (unsigned x = 0; x < image.width; ++x)
      if ((image.pixel(x, y) & 1) || image.transparent(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  return row;
}

class Decode : public ::testing::Test {
 protected:
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy{module.handle};

  // The host's first step: the record that inspection makes for the file.
  HostRecord open(const TempFile& file) {
    HostFile h(file.openRead());
    HGLOBAL record = module.qvIcoGetFileData(h.get(), 0, 0, 0);
    EXPECT_NE(record, nullptr);
    EXPECT_NE(record, reinterpret_cast<HGLOBAL>(LONG_PTR(-1)));
    HostRecord r(record, &spy);
    reset();
    return r;
  }

  LONG decode(const TempFile& file, const HostRecord& record, RowSink& sink) {
    HostFile h(file.openRead());
    // Words 2 and 6 are not the module's to read.
    return module.qvIcoFileRead(h.get(), 0x2222, record.handle(), sink.context(), RowSink::proc(), 0x6666);
  }

  int called(Fn fn) const { return int(spy.callsOf(fn).size()); }

  void reset() {
    spy.clearReports();
    spy.clearFaults();
    spy.clearLog();
  }

  void expectNothingLeft(const std::string& what, const HostRecord& record) {
    EXPECT_TRUE(spy.liveBlocks().empty()) << what << ": a block was left";
    EXPECT_EQ(spy.outstandingLocks(), 0) << what;
    EXPECT_EQ(record.lockCount(), 0u) << what << ": the record is still locked";
  }

  // A failed decoding deletes the record's palette and clears the field.
  void expectPaletteDeleted(const std::string& what, const HostRecord& record, HPALETTE palette) {
    EXPECT_EQ(record.u32(kPalette), 0u) << what;
    bool deleted = false;
    for (const Call& c : spy.callsOf(Fn::DeleteObject)) deleted |= c.args[0] == uintptr_t(palette) && c.result;
    EXPECT_TRUE(deleted) << what << ": the palette was not deleted";
    EXPECT_EQ(GetObjectType(palette), 0u) << what << ": the palette still exists";
  }
};

// ---------------------------------------------------------------------------
// Rows

struct RowsCase {
  const char* what;
  std::function<IconImage()> image;
  int32_t dataType;
  int32_t recordDataType;  // what the record says when the test changes it; 0 = as inspected
  uint8_t white;
};

IconImage whiteAt(IconImage image, unsigned index) {
  image.palette[index] = {255, 255, 255, 0};
  return image;
}

// The pattern folded to indices 0 .. n - 1, and a table of `stored` entries with
// biClrUsed saying so (0: the full table).
const RowsCase kRows[] = {
    // No white in the table: transparent pixels take the lowest index no opaque
    // pixel uses, made white; after a short table, the first entry past it.
    {"256 colours without white, 7 used", [] { return masked(foldIndices(makeImage(30, 5, 0), 7), 4); }, 4, 0, 7},
    {"16 colours without white, 11 used", [] { return masked(foldIndices(makeImage(13, 6, 16), 11), 5); }, 8, 0, 11},
    {"256 colours, a table of 5", [] { return masked(shortTable(foldIndices(makeImage(12, 4, 0), 5), 5), 3); }, 4, 0,
     5},
    {"32 x 32, 16 colours", [] { return masked(whiteAt(whiteAt(makeImage(32, 32, 16), 7), 15), 5); }, 8, 0, 15},
    {"16 colours, every mask bit clear", [] { return makeImage(32, 32, 16); }, 8, 0, 0},
    {"16 colours, 5 wide", [] { return masked(whiteAt(makeImage(5, 3, 16), 2), 2); }, 8, 0, 2},
    {"8 colours", [] { return masked(whiteAt(makeImage(24, 2, 8), 11), 3); }, 8, 0, 11},
    {"256 colours, 30 wide", [] { return masked(whiteAt(makeImage(30, 5, 0), 200), 4); }, 4, 0, 200},
    {"256 colours, 255 wide", [] { return masked(whiteAt(makeImage(255, 2, 0), 254), 7); }, 4, 0, 254},
    {"black and white", [] { return masked(makeImage(17, 3, 2), 3); }, 64, 0, 0},
    {"one pixel", [] { return masked(makeImage(1, 1, 16), 1); }, 8, 0, 0},
    {"an unknown data type decodes as black and white", [] { return masked(makeImage(40, 4, 2), 6); }, 64, 12345, 0},
};

TEST_F(Decode, DeliversEveryRowBottomFirstWithItsNumberFlagsAndMaskedPixels) {
  for (const auto& c : kRows) {
    const IconImage image = c.image();
    TempFile file(buildIcon({image}));
    HostRecord record = open(file);
    ASSERT_EQ(record.u32(kWhiteIndex) & 0xff, c.white) << c.what;
    if (c.recordDataType) record.setU32(kDataType, uint32_t(c.recordDataType));
    const HPALETTE palette = record.palette();
    RowSink sink(deliveredBytes(c.dataType, image.width));

    EXPECT_EQ(decode(file, record, sink), 1) << c.what;
    EXPECT_TRUE(spy.reports().empty()) << c.what;
    const unsigned h = image.height;
    ASSERT_EQ(sink.calls().size(), h) << c.what;
    for (unsigned l = 0; l < h; ++l) {
      const RowCall& call = sink.calls()[l];
      const std::string what = std::string(c.what) + ", call " + std::to_string(l);
      EXPECT_EQ(call.context, sink.context()) << what;
      EXPECT_EQ(call.zero, 0) << what;
      EXPECT_EQ(call.row, LONG(h - 1 - l)) << what;
      EXPECT_EQ(call.width, LONG(image.width)) << what;
      EXPECT_EQ(call.one, 1) << what;
      EXPECT_EQ(call.flags, 1 | (l == 0 ? 4 : 0) | (l == h - 1 ? 2 : 0)) << what;
      EXPECT_EQ(call.minusOne, -1) << what;
      EXPECT_EQ(call.seven, 7) << what;
      // The cell is the module's own, and every row lies in the same place.
      EXPECT_TRUE(insideModule(call.cell)) << what;
      EXPECT_EQ(call.cell, sink.calls()[0].cell) << what;
      EXPECT_EQ(call.rowAddress, sink.calls()[0].rowAddress) << what;
      const std::vector<uint8_t> want = pictureRow(image, h - 1 - l, c.dataType, c.white);
      const std::vector<uint8_t> got(call.bytes.begin(), call.bytes.begin() + want.size());
      EXPECT_EQ(got, want) << what;
    }
    // The palette's entry at the white index, as the module opens the table.
    if (c.dataType != 64) {
      PALETTEENTRY e{};
      ASSERT_EQ(GetPaletteEntries(palette, c.white, 1, &e), 1u) << c.what;
      const fixtures::Rgbq q = fixtures::openedPalette(image).entries[c.white];
      EXPECT_EQ(std::vector<int>({e.peRed, e.peGreen, e.peBlue}), std::vector<int>({q[2], q[1], q[0]})) << c.what;
    }
    // A decoding that succeeds leaves the palette with the host.
    EXPECT_EQ(record.palette(), palette) << c.what;
    EXPECT_EQ(GetObjectType(palette), DWORD(OBJ_PAL)) << c.what;
    expectNothingLeft(c.what, record);
  }
}

// The bytes past the picture's own pixels: the file's row fill, tested against
// the mask like any pixel, and mask bits past the row, which change nothing.
TEST_F(Decode, RowFillIsDeliveredAndTestedAgainstTheMask) {
  {
    // 256 colours, 30 wide: S = 32, so bytes 30 and 31 are fill.
    IconImage image = whiteAt(makeImage(30, 3, 0), 99);
    std::vector<IconImage> images{image};
    std::vector<uint8_t> bytes = buildIcon(images);
    const size_t pixels = images[0].imageOffset + 40 + 1024;
    const size_t mask = pixels + 3 * 32;
    for (unsigned r = 0; r < 3; ++r) {
      bytes[pixels + r * 32 + 30] = 0xAA;
      bytes[pixels + r * 32 + 31] = 0xBB;
    }
    bytes[mask + 1 * 4 + 3] = 0x02;  // stored row 1: mask bit 30
    bytes[mask + 2 * 4 + 3] = 0x01;  // stored row 2: mask bit 31
    TempFile file(bytes);
    HostRecord record = open(file);
    RowSink sink(32);
    ASSERT_EQ(decode(file, record, sink), 1);
    ASSERT_EQ(sink.calls().size(), 3u);
    EXPECT_EQ(sink.calls()[0].bytes[30], 0xAA);
    EXPECT_EQ(sink.calls()[0].bytes[31], 0xBB);
    EXPECT_EQ(sink.calls()[1].bytes[30], 99);
    EXPECT_EQ(sink.calls()[1].bytes[31], 0xBB);
    EXPECT_EQ(sink.calls()[2].bytes[30], 0xAA);
    EXPECT_EQ(sink.calls()[2].bytes[31], 99);
  }
  {
    // 16 colours, 5 wide: S = 4 bytes, so 8 pixels come out; pixels 5 to 7 are
    // the fill's nibbles.
    IconImage image = whiteAt(makeImage(5, 2, 16), 13);
    std::vector<IconImage> images{image};
    std::vector<uint8_t> bytes = buildIcon(images);
    const size_t pixels = images[0].imageOffset + 40 + 64;
    const size_t mask = pixels + 2 * 4;
    for (unsigned r = 0; r < 2; ++r) {
      bytes[pixels + r * 4 + 2] = uint8_t((bytes[pixels + r * 4 + 2] & 0xF0) | 0x09);  // pixel 5
      bytes[pixels + r * 4 + 3] = 0x6E;                                                // pixels 6, 7
    }
    bytes[mask + 0 * 4] = 0x02;  // stored row 0: pixel 6 transparent
    TempFile file(bytes);
    HostRecord record = open(file);
    RowSink sink(8);
    ASSERT_EQ(decode(file, record, sink), 1);
    ASSERT_EQ(sink.calls().size(), 2u);
    const std::vector<uint8_t> row0(sink.calls()[0].bytes.begin() + 5, sink.calls()[0].bytes.end());
    const std::vector<uint8_t> row1(sink.calls()[1].bytes.begin() + 5, sink.calls()[1].bytes.end());
    EXPECT_EQ(row0, (std::vector<uint8_t>{9, 13, 0xE}));
    EXPECT_EQ(row1, (std::vector<uint8_t>{9, 6, 0xE}));
  }
  {
    // 16 colours, 16 wide: the row is exactly 2S = 16 pixels, and mask bits 16 to
    // 31, past the row, are set in every mask row: they change nothing.
    IconImage image = makeImage(16, 4, 16);
    std::vector<IconImage> images{image};
    std::vector<uint8_t> bytes = buildIcon(images);
    const size_t mask = images[0].imageOffset + 40 + 64 + 4 * 8;
    for (unsigned r = 0; r < 4; ++r) bytes[mask + r * 4 + 2] = bytes[mask + r * 4 + 3] = 0xFF;
    TempFile file(bytes);
    HostRecord record = open(file);
    RowSink sink(16);
    ASSERT_EQ(decode(file, record, sink), 1);
    ASSERT_EQ(sink.calls().size(), 4u);
    for (unsigned l = 0; l < 4; ++l) EXPECT_EQ(sink.calls()[l].bytes, pictureRow(image, 3 - l, 8, 0)) << l;
  }
  {
    // Black and white, 17 wide: the mask row's fill bits are ORed in with the rest.
    IconImage image = makeImage(17, 2, 2);
    std::vector<IconImage> images{image};
    std::vector<uint8_t> bytes = buildIcon(images);
    const size_t mask = images[0].imageOffset + 40 + 8 + 2 * 4;
    bytes[mask + 4 + 2] = 0x3F;  // stored row 1: bits 18 to 23
    bytes[mask + 4 + 3] = 0x81;
    TempFile file(bytes);
    HostRecord record = open(file);
    RowSink sink(4);
    ASSERT_EQ(decode(file, record, sink), 1);
    ASSERT_EQ(sink.calls().size(), 2u);
    const std::vector<uint8_t> top = pictureRow(image, 0, 64, 0);
    EXPECT_EQ(sink.calls()[1].bytes[0], top[0]);
    EXPECT_EQ(sink.calls()[1].bytes[1], top[1]);
    EXPECT_EQ(sink.calls()[1].bytes[2], top[2] | 0x3F);
    EXPECT_EQ(sink.calls()[1].bytes[3], 0x81);
    EXPECT_EQ(sink.calls()[0].bytes[3], 0x00);
  }
}

TEST_F(Decode, TransparentBlackAndWhitePixelOfColourZeroArrivesAsOne) {
  IconImage image = makeImage(8, 1, 2);
  for (unsigned x = 0; x < 8; ++x) image.pixels[x] = 0;
  image.mask[3] = 1;
  TempFile file(buildIcon({image}));
  HostRecord record = open(file);
  RowSink sink(4);
  ASSERT_EQ(decode(file, record, sink), 1);
  ASSERT_EQ(sink.calls().size(), 1u);
  EXPECT_EQ(sink.calls()[0].bytes[0], 0x10);
  EXPECT_EQ(sink.calls()[0].flags, 7);
  EXPECT_EQ(sink.calls()[0].row, 0);
}

// One block for the whole decoding, the mask with one read, each row with one:
// H + 1 reads for H rows.
TEST_F(Decode, ReadsTheMaskOnceAndEachRowOnceIntoOneBlock) {
  IconImage image = masked(makeImage(32, 32, 16), 9);
  TempFile file(buildIcon({image}));
  HostRecord record = open(file);
  const uint32_t pixelOffset = record.u32(kPixelOffset);
  RowSink sink(32);
  int allocsDuringRows = 0;
  sink.onCall([&](const RowCall&) { allocsDuringRows = std::max(allocsDuringRows, called(Fn::GlobalAlloc)); });
  ASSERT_EQ(decode(file, record, sink), 1);
  ASSERT_EQ(sink.calls().size(), 32u);

  const auto reads = spy.callsOf(Fn::Lread);
  ASSERT_EQ(reads.size(), 33u) << "H + 1 reads";
  EXPECT_EQ(reads[0].args[2], 32u * 4) << "the whole mask at once";
  for (size_t i = 1; i < reads.size(); ++i) EXPECT_EQ(reads[i].args[2], 16u) << "row " << i;
  const auto seeks = spy.callsOf(Fn::Llseek);
  ASSERT_EQ(seeks.size(), 2u);
  EXPECT_EQ(seeks[0].args[1], pixelOffset + 32u * 16) << "the mask follows the colour bitmap";
  EXPECT_EQ(seeks[1].args[1], pixelOffset);

  const auto allocs = spy.callsOf(Fn::GlobalAlloc);
  ASSERT_EQ(allocs.size(), 1u) << "memory taken per row";
  EXPECT_EQ(allocs[0].args[0], uintptr_t(GMEM_MOVEABLE | GMEM_ZEROINIT));
  EXPECT_EQ(allocs[0].args[1], 16u + 16u + 32u * 4) << "U + S + H * M";
  EXPECT_EQ(allocsDuringRows, 1);
  EXPECT_EQ(called(Fn::GlobalFree), 1);
  expectNothingLeft("32 x 32", record);
}

TEST_F(Decode, WithoutRowsNothingIsCalledAndTheResultIsOne) {
  for (uint32_t width : {32u, 0u}) {
    TempFile file(buildIcon({makeImage(32, 32, 16)}));
    HostRecord record = open(file);
    record.setU32(kHeight, 0);
    record.setU32(kWidth, width);
    RowSink sink(0);
    EXPECT_EQ(decode(file, record, sink), 1) << width;
    EXPECT_TRUE(sink.calls().empty()) << width;
    EXPECT_TRUE(spy.reports().empty()) << width;
    EXPECT_NE(record.palette(), nullptr) << width;
    expectNothingLeft("no rows", record);
  }
}

// ---------------------------------------------------------------------------
// The callback stops the transfer

TEST_F(Decode, ACallbackResultOfZeroOrLessEndsTheDecodingWithThatValue) {
  struct Stop {
    size_t at;
    LONG value;
  };
  for (const Stop s : {Stop{4, -1}, Stop{0, 0}, Stop{2, -5}, Stop{7, LONG(0x80000000)}}) {
    const std::string what = "stop at call " + std::to_string(s.at) + " with " + std::to_string(s.value);
    TempFile file(buildIcon({makeImage(16, 8, 0)}));
    HostRecord record = open(file);
    const HPALETTE palette = record.palette();
    RowSink sink(16);
    sink.stopAt(s.at, s.value);
    EXPECT_EQ(decode(file, record, sink), s.value) << what;
    EXPECT_EQ(sink.calls().size(), s.at + 1) << what;
    EXPECT_TRUE(spy.reports().empty()) << what << ": a stop is not a failure to report";
    EXPECT_EQ(called(Fn::Lread), int(s.at) + 2) << what << ": read on after the stop";
    expectPaletteDeleted(what, record, palette);
    expectNothingLeft(what, record);
  }
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(Decode, ARecordOfAnotherTagIsRefusedAndLeftAsItWas) {
  TempFile file(buildIcon({makeImage(8, 8, 16)}));
  HostRecord record = open(file);
  record.setU32(kTag, 25);
  const std::vector<uint8_t> before = record.bytes();
  RowSink sink(8);
  EXPECT_EQ(decode(file, record, sink), 0);
  ASSERT_EQ(spy.reports().size(), 1u);
  const Report& r = spy.reports()[0];
  EXPECT_EQ(r.operation, 732);
  EXPECT_EQ(r.stage, 1);
  EXPECT_EQ(r.step, 1);
  EXPECT_EQ(r.messageId, 7019);
  EXPECT_EQ(r.text, "Invalid parameter.");
  EXPECT_TRUE(sink.calls().empty());
  EXPECT_EQ(record.bytes(), before) << "the record changed";
  EXPECT_EQ(GetObjectType(record.palette()), DWORD(OBJ_PAL)) << "the palette was deleted";
  EXPECT_EQ(called(Fn::DeleteObject), 0);
  EXPECT_EQ(called(Fn::Lread) + called(Fn::Llseek) + called(Fn::GlobalAlloc), 0);
  expectNothingLeft("tag 25", record);
}

struct DecodeFailure {
  const char* what;
  std::function<void(PlatformSpy&)> faults;
  std::function<void(HostRecord&)> record;  // changes to the host's record
  size_t fileBytes;                         // 0: the whole file
  int step;
  size_t rowsDelivered;
  bool allocates;
};

void noFaults(PlatformSpy&) {}
void asInspected(HostRecord&) {}

const DecodeFailure kFailures[] = {
    {"block not allocated", [](PlatformSpy& s) { s.failNth(Fn::GlobalAlloc, 1); }, asInspected, 0, 1, 0, true},
    {"block not locked", [](PlatformSpy& s) { s.failNth(Fn::GlobalLock, 2); }, asInspected, 0, 2, 0, true},
    {"mask read short", [](PlatformSpy& s) { s.failNth(Fn::Lread, 1); }, asInspected, 0, 3, 0, true},
    {"file cut inside the mask", noFaults, asInspected, 1, 3, 0, true},
    {"first row read short", [](PlatformSpy& s) { s.failNth(Fn::Lread, 2); }, asInspected, 0, 4, 0, true},
    {"fourth row read short", [](PlatformSpy& s) { s.failNth(Fn::Lread, 5); }, asInspected, 0, 4, 3, true},
    {"last row read short", [](PlatformSpy& s) { s.failNth(Fn::Lread, 9); }, asInspected, 0, 4, 7, true},
    {"mask seek fails", [](PlatformSpy& s) { s.failNth(Fn::Llseek, 1); }, asInspected, 0, 3, 0, true},
    {"row seek fails", [](PlatformSpy& s) { s.failNth(Fn::Llseek, 2); }, asInspected, 0, 4, 0, true},
    // Records that no inspection of this file made.
    {"a 255 x 255 record for an 8 x 8 file", noFaults,
     [](HostRecord& r) {
       r.setU32(kWidth, 255);
       r.setU32(kHeight, 255);
     },
     0, 3, 0, true},
    {"pixels past what a seek takes", noFaults, [](HostRecord& r) { r.setU32(kPixelOffset, 0x7FFFFFF0u); }, 0, 3, 0,
     true},
    {"mask offset wraps", noFaults, [](HostRecord& r) { r.setU32(kPixelOffset, 0xFFFFFFF0u); }, 0, 3, 0, true},
    {"a row too wide for any block", noFaults, [](HostRecord& r) { r.setU32(kWidth, 0x40000000u); }, 0, 1, 0, false},
    {"H * S does not fit", noFaults, [](HostRecord& r) { r.setU32(kHeight, 0x40000001u); }, 0, 1, 0, false},
    {"every size word all ones", noFaults,
     [](HostRecord& r) {
       r.setU32(kWidth, 0xFFFFFFFFu);
       r.setU32(kHeight, 0xFFFFFFFFu);
     },
     0, 1, 0, false},
};

TEST_F(Decode, EachFailureReportsOnceDeletesThePaletteAndLeavesNothingBehind) {
  const std::vector<uint8_t> bytes = buildIcon({makeImage(8, 8, 16)});
  for (const auto& c : kFailures) {
    TempFile whole(bytes);
    HostRecord record = open(whole);
    const HPALETTE palette = record.palette();
    c.record(record);
    std::vector<uint8_t> cut = bytes;
    if (c.fileBytes) cut.resize(cut.size() - c.fileBytes);
    TempFile file(cut);
    c.faults(spy);
    RowSink sink(16);
    EXPECT_EQ(decode(file, record, sink), 0) << c.what;
    ASSERT_EQ(spy.reports().size(), 1u) << c.what;
    const Report& r = spy.reports()[0];
    EXPECT_EQ(r.operation, 732) << c.what;
    EXPECT_EQ(r.stage, 2) << c.what;
    EXPECT_EQ(r.step, c.step) << c.what;
    EXPECT_EQ(r.messageId, c.step <= 2 ? 7015 : 7021) << c.what;
    EXPECT_EQ(r.text, c.step <= 2 ? "Insufficient global memory." : "File reading error.") << c.what;
    EXPECT_EQ(sink.calls().size(), c.rowsDelivered) << c.what;
    if (!c.allocates) {
      EXPECT_EQ(called(Fn::GlobalAlloc), 0) << c.what << ": tried to allocate";
    }
    expectPaletteDeleted(c.what, record, palette);
    expectNothingLeft(c.what, record);
  }
}

TEST_F(Decode, AFailureWithoutAPaletteDeletesNothing) {
  TempFile file(buildIcon({makeImage(8, 8, 16)}));
  HostRecord record = open(file);
  DeleteObject(record.palette());
  record.setU32(kPalette, 0);
  spy.failNth(Fn::Lread, 1);
  RowSink sink(16);
  EXPECT_EQ(decode(file, record, sink), 0);
  EXPECT_EQ(spy.reports().size(), 1u);
  EXPECT_EQ(called(Fn::DeleteObject), 0);
  EXPECT_EQ(record.u32(kPalette), 0u);
}

// Cut anywhere before its end, the file fails at the mask, before any row.
TEST_F(Decode, EveryCutShortFileFailsBeforeAnyRowIsDelivered) {
  const std::vector<uint8_t> bytes = buildIcon({masked(makeImage(8, 8, 16), 3)});
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::string what = std::to_string(n) + " of " + std::to_string(bytes.size()) + " bytes";
    TempFile whole(bytes);
    HostRecord record = open(whole);
    const HPALETTE palette = record.palette();
    TempFile file(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    RowSink sink(16);
    EXPECT_EQ(decode(file, record, sink), 0) << what;
    ASSERT_EQ(spy.reports().size(), 1u) << what;
    EXPECT_EQ(spy.reports()[0].step, 3) << what;
    EXPECT_TRUE(sink.calls().empty()) << what;
    expectPaletteDeleted(what, record, palette);
    expectNothingLeft(what, record);
  }
}

}  // namespace
