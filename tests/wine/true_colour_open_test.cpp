// True-colour and PNG icons through the shipped module: inspection opens the best
// true-colour image of a file that holds no 2-, 16- or 256-colour image it can use
// as a 256-colour record, and qvIcoFileRead delivers its rows. Records, palettes
// (read back with GetPaletteEntries) and rows are compared with the core's own
// decode, laying over white and reduction run here; every failure of the path is
// brought about by a file or a failed platform call, reported once, with nothing
// of the module's left.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tools/host_side/host_record_layout.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/kit/true_colour_icons.h"
#include "tests/kit/true_colour_reference.h"
#include "tests/wine/harness/host_record.h"
#include "tests/wine/harness/message_texts.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/row_sink.h"
#include "tests/wine/harness/temp_file.h"

using fixtures::buildIconFile;
using fixtures::cut;
using fixtures::cutBy;
using fixtures::IconEntry;
using fixtures::ReducedImage;

namespace {

using namespace vuzazo::hostrec;

uint32_t blockOf(const std::vector<uint8_t>& file, uint32_t entry) {
  const uint8_t* p = &file[6 + 16 * entry + 12];
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Sample {
  const char* what;
  std::function<std::vector<uint8_t>()> file;
  int entry;  // the entry the module opens; -1: the file is one PNG
};

uint32_t openedOffset(const std::vector<uint8_t>& file, int entry) {
  return entry < 0 ? 0 : blockOf(file, uint32_t(entry));
}

// A 256 x 256 bitmap (directory width and height 0), every fourth pixel transparent.
std::vector<uint8_t> bitmap256(uint8_t colours) {
  fixtures::IconImage image = fixtures::makeImage(256, 256, colours);
  for (size_t i = 0; i < image.mask.size(); i += 4) image.mask[i] = 1;
  return fixtures::buildIcon(std::vector<fixtures::IconImage>{image});
}

const Sample kSamples[] = {
    {"a 32-bit icon with soft alpha", [] { return buildIconFile({fixtures::softAlphaEntry(32)}); }, 0},
    {"a 24-bit icon with a mask", [] { return buildIconFile({fixtures::maskedRgb24Entry(24)}); }, 0},
    {"a 256 x 256 PNG icon", [] { return buildIconFile({fixtures::pngIconEntry(256)}); }, 0},
    {"16, 32, 48 at 32 bits and a 256 PNG: the PNG", fixtures::multiSizeIcon, 3},
    {"a 256 x 256 bitmap in 16 colours", [] { return bitmap256(16); }, 0},
    {"a 256 x 256 bitmap in 256 colours, 257 with white", [] { return bitmap256(0); }, 0},
    {"a PNG file", [] { return fixtures::softAlphaPng(36, 28); }, -1},
    {"a 30 x 30 PNG behind a 256-colour entry",
     [] {
       IconEntry e = fixtures::pngIconEntry(30);
       e.bitCount = 0;
       return buildIconFile({e});
     },
     0},
};

class TrueColourOpen : public ::testing::Test {
 protected:
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy{module.handle};

  HGLOBAL inspect(const TempFile& file) {
    HostFile h(file.openRead());
    return module.qvIcoGetFileData(h.get(), 0, 0, 0);
  }

  LONG decode(const TempFile& file, const HostRecord& record, RowSink& sink) {
    HostFile h(file.openRead());
    return module.qvIcoFileRead(h.get(), 0, record.handle(), sink.context(), RowSink::proc(), 0);
  }

  void reset() {
    spy.clearReports();
    spy.clearFaults();
    spy.clearLog();
  }

  void expectOneReport(const std::string& what, int operation, int step, int messageId) {
    ASSERT_EQ(spy.reports().size(), 1u) << what;
    const Report& r = spy.reports()[0];
    EXPECT_EQ(r.operation, operation) << what;
    EXPECT_EQ(r.stage, operation == 731 ? 1 : 2) << what;
    EXPECT_EQ(r.step, step) << what;
    EXPECT_EQ(r.messageId, messageId) << what;
    ASSERT_NE(messageText(messageId), nullptr) << what;
    EXPECT_EQ(r.text, messageText(messageId)) << what;
  }
};

TEST_F(TrueColourOpen, TheRecordPaletteAndRowsAreTheCoresReductionOfTheImage) {
  for (const Sample& s : kSamples) {
    reset();
    const std::vector<uint8_t> bytes = s.file();
    const uint32_t offset = openedOffset(bytes, s.entry);
    const ReducedImage want = fixtures::reduceAsTheModuleDoes(bytes, offset);
    ASSERT_TRUE(want.ok) << s.what;
    TempFile file(bytes);
    HGLOBAL handle = inspect(file);
    ASSERT_NE(handle, nullptr) << s.what;
    ASSERT_NE(handle, kMinusOne) << s.what;
    EXPECT_TRUE(spy.reports().empty()) << s.what;
    HostRecord record(handle, &spy);
    EXPECT_EQ(spy.leftovers(), "") << s.what << ": a working block or palette left after inspection";
    EXPECT_EQ(record.lockCount(), 0u) << s.what;
    EXPECT_EQ(record.u32(kTag), 26u) << s.what;
    EXPECT_EQ(record.u32(kWidth), want.width) << s.what;
    EXPECT_EQ(record.u32(kHeight), want.height) << s.what;
    EXPECT_EQ(record.u32(kDataType), 4u) << s.what;
    EXPECT_EQ(record.u32(kBitsPerPixel), 8u) << s.what;
    EXPECT_EQ(record.u32(kColorCount), 256u) << s.what;
    EXPECT_EQ(record.u32(kPaletteOffset), offset) << s.what;
    EXPECT_EQ(record.u32(kPixelOffset), offset) << s.what;
    EXPECT_EQ(record.bytes()[kWhiteIndex], want.result.whiteIndex) << s.what;
    EXPECT_EQ(record.u32(kReadable), 1u) << s.what;

    // The palette: 256 entries, the reduction's colours, black past them, no flags.
    PALETTEENTRY entries[257] = {};
    ASSERT_EQ(GetPaletteEntries(record.palette(), 0, 257, entries), 256u) << s.what;
    for (uint32_t j = 0; j < 256; ++j) {
      const bool used = j < want.palette.size;
      EXPECT_EQ(entries[j].peRed, used ? want.palette.rgb[j][0] : 0) << s.what << " entry " << j;
      EXPECT_EQ(entries[j].peGreen, used ? want.palette.rgb[j][1] : 0) << s.what << " entry " << j;
      EXPECT_EQ(entries[j].peBlue, used ? want.palette.rgb[j][2] : 0) << s.what << " entry " << j;
      EXPECT_EQ(entries[j].peFlags, 0) << s.what << " entry " << j;
    }
    const PALETTEENTRY& w = entries[want.result.whiteIndex];
    if (want.result.hasWhite) {
      EXPECT_EQ(w.peRed + w.peGreen + w.peBlue, 765) << s.what;
    }

    // The rows: bottom row first, the reduction's indices, the padding 0, one block.
    reset();
    const uint32_t width = want.width, height = want.height, stride = (width + 3) & ~3u;
    RowSink sink(stride);
    EXPECT_EQ(decode(file, record, sink), 1) << s.what;
    EXPECT_TRUE(spy.reports().empty()) << s.what;
    EXPECT_EQ(spy.callsOf(Fn::GlobalAlloc).size(), 1u) << s.what << ": one block for the whole decoding";
    ASSERT_EQ(sink.calls().size(), height) << s.what;
    for (uint32_t l = 0; l < height; ++l) {
      const RowCall& c = sink.calls()[l];
      const uint32_t y = height - 1 - l;
      EXPECT_EQ(c.row, LONG(y)) << s.what;
      EXPECT_EQ(c.width, LONG(width)) << s.what;
      EXPECT_EQ(c.flags, LONG(1 | (l == 0 ? 4 : 0) | (l == height - 1 ? 2 : 0))) << s.what << " call " << l;
      EXPECT_EQ(c.minusOne, -1) << s.what;
      EXPECT_EQ(c.seven, 7) << s.what;
      const std::vector<uint8_t> expected(want.indices.begin() + size_t(y) * width,
                                          want.indices.begin() + size_t(y + 1) * width);
      ASSERT_EQ(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + width), expected) << s.what << " row " << y;
      for (uint32_t x = width; x < stride; ++x) EXPECT_EQ(c.bytes[x], 0) << s.what << " padding of row " << y;
    }
    EXPECT_NE(record.u32(kPalette), 0u) << s.what << ": the palette stays after a decoding that succeeded";
    EXPECT_EQ(spy.leftovers(), "") << s.what;
    EXPECT_EQ(record.lockCount(), 0u) << s.what;
  }
}

// Decoding reads the record's palette back and maps the image to it; where it
// cannot (the read fails, the handle is gone) it reduces the image again. The
// rows are the same every way, and nothing is reported.
TEST_F(TrueColourOpen, RowsAreTheSameWhetherThePaletteIsReadBackOrNot) {
  for (const Sample& s : kSamples) {
    reset();
    const std::vector<uint8_t> bytes = s.file();
    const ReducedImage want = fixtures::reduceAsTheModuleDoes(bytes, openedOffset(bytes, s.entry));
    ASSERT_TRUE(want.ok) << s.what;
    TempFile file(bytes);
    HGLOBAL handle = inspect(file);
    ASSERT_NE(handle, nullptr) << s.what;
    ASSERT_NE(handle, kMinusOne) << s.what;
    HostRecord record(handle, &spy);
    const uint32_t stride = (want.width + 3) & ~3u;
    auto rowsOf = [&](const char* how) {
      reset();
      if (std::string(how) == "the read fails") spy.failNth(Fn::GetPaletteEntries, 1);
      RowSink sink(stride);
      EXPECT_EQ(decode(file, record, sink), 1) << s.what << ", " << how;
      EXPECT_TRUE(spy.reports().empty()) << s.what << ", " << how;
      EXPECT_EQ(spy.callsOf(Fn::GlobalAlloc).size(), 1u) << s.what << ", " << how;
      EXPECT_EQ(spy.leftovers(), "") << s.what << ", " << how;
      std::vector<std::vector<uint8_t>> rows;
      for (const RowCall& c : sink.calls()) rows.push_back(c.bytes);
      return rows;
    };
    const std::vector<std::vector<uint8_t>> mapped = rowsOf("read back");
    const auto reads = spy.callsOf(Fn::GetPaletteEntries);
    ASSERT_EQ(reads.size(), 1u) << s.what;
    EXPECT_EQ(reads[0].args[0], uintptr_t(record.palette())) << s.what;
    ASSERT_EQ(mapped.size(), want.height) << s.what;
    for (uint32_t l = 0; l < want.height; ++l) {
      const uint32_t y = want.height - 1 - l;
      ASSERT_TRUE(std::equal(want.indices.begin() + size_t(y) * want.width,
                             want.indices.begin() + size_t(y + 1) * want.width, mapped[l].begin()))
          << s.what << " row " << y;
    }
    EXPECT_EQ(rowsOf("the read fails"), mapped) << s.what;
    const uint32_t palette = record.u32(kPalette);
    record.setU32(kPalette, 0);
    EXPECT_EQ(rowsOf("no palette"), mapped) << s.what;
    EXPECT_EQ(spy.callsOf(Fn::GetPaletteEntries).size(), 0u) << s.what << ": no handle, no read";
    record.setU32(kPalette, palette);
  }
}

TEST_F(TrueColourOpen, AFileWithASixteenColourImageAndAPngOpensTheSixteenColourOneAsToday) {
  fixtures::IconImage sixteen = fixtures::makeImage(16, 16, 16);
  const std::vector<uint8_t> bytes = buildIconFile({fixtures::entryFor(sixteen), fixtures::pngIconEntry(48)});
  TempFile file(bytes);
  HGLOBAL handle = inspect(file);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle, kMinusOne);
  HostRecord record(handle, &spy);
  EXPECT_EQ(record.u32(kDataType), 8u);
  EXPECT_EQ(record.u32(kWidth), 16u);
  EXPECT_EQ(record.u32(kColorCount), 16u);
  EXPECT_EQ(record.u32(kPaletteOffset), blockOf(bytes, 0) + 40);
  EXPECT_EQ(record.u32(kPixelOffset), blockOf(bytes, 0) + 104);
  // The record, the two colour table blocks and, the table holding no white, one
  // for the rows and mask (16 rows of 8 and 4 bytes); nothing for the PNG.
  const auto allocs = spy.callsOf(Fn::GlobalAlloc);
  ASSERT_EQ(allocs.size(), 4u);
  EXPECT_EQ(allocs[3].args[1], 16u * (8 + 4));
  reset();
  RowSink sink(16);
  EXPECT_EQ(decode(file, record, sink), 1);
  ASSERT_EQ(sink.calls().size(), 16u);
  for (uint32_t l = 0; l < 16; ++l)
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(sink.calls()[l].bytes[x], sixteen.pixel(x, 15 - l));
  // One read for the mask and one a row, as ever: the PNG is not looked at.
  EXPECT_EQ(spy.callsOf(Fn::Lread).size(), 17u);
}

// ---------------------------------------------------------------------------
// Failures

std::vector<uint8_t> dib32File() { return buildIconFile({fixtures::softAlphaEntry(16)}); }
std::vector<uint8_t> pngFile() { return buildIconFile({fixtures::pngIconEntry(20)}); }
// A PNG file named as an icon: the block of pngFile's one entry on its own.
std::vector<uint8_t> barePng() { return fixtures::pngIconEntry(20).block; }
// The first IDAT byte of the file's PNG changed: its CRC fails.
std::vector<uint8_t> corrupt(std::vector<uint8_t> b) {
  for (size_t i = 0; i + 4 <= b.size(); ++i)
    if (b[i] == 'I' && b[i + 1] == 'D' && b[i + 2] == 'A' && b[i + 3] == 'T') {
      b[i + 4] ^= 0x40;
      break;
    }
  return b;
}

struct InspectFailure {
  const char* what;
  std::function<std::vector<uint8_t>()> file;
  std::function<void(PlatformSpy&)> faults;
  int step;
  int messageId;
  HGLOBAL result;
};

void noFaults(PlatformSpy&) {}
std::function<void(PlatformSpy&)> failNth(Fn fn, int nth) {
  return [fn, nth](PlatformSpy& s) { s.failNth(fn, nth); };
}

TEST_F(TrueColourOpen, EachInspectionFailureOfTheFirstCandidateReportsOnceAndLeavesNothing) {
  const InspectFailure cases[] = {
      {"the PNG cut short", [] { return cutBy(pngFile(), 20); }, noFaults, 4, 7020, nullptr},
      {"the 32-bit rows past the end", [] { return cutBy(dib32File(), 16 * 16 * 4); }, noFaults, 4, 7020, nullptr},
      {"the PNG read short", pngFile, failNth(Fn::Lread, 12), 4, 7020, nullptr},
      {"the PNG corrupt", [] { return corrupt(pngFile()); }, noFaults, 7, 7023, nullptr},
      {"no working memory", dib32File, failNth(Fn::GlobalAlloc, 1), 6, 7015, kMinusOne},
      {"working memory not locked", dib32File, failNth(Fn::GlobalLock, 1), 6, 7015, kMinusOne},
      {"no record", dib32File, failNth(Fn::GlobalAlloc, 2), 6, 7015, kMinusOne},
      {"the record not locked", pngFile, failNth(Fn::GlobalLock, 2), 6, 7015, kMinusOne},
      {"no palette block", dib32File, failNth(Fn::GlobalAlloc, 3), 10, 7025, kMinusOne},
      {"the palette block not locked", pngFile, failNth(Fn::GlobalLock, 3), 10, 7025, kMinusOne},
      {"CreatePalette fails", dib32File, failNth(Fn::CreatePalette, 1), 10, 7025, kMinusOne},
      {"a PNG file cut short", [] { return cutBy(barePng(), 20); }, noFaults, 4, 7020, nullptr},
      {"a PNG file corrupt", [] { return corrupt(barePng()); }, noFaults, 7, 7023, nullptr},
      {"a PNG file 1025 wide", [] { return fixtures::softAlphaPng(1025, 1); }, noFaults, 2, 7020, nullptr},
      {"a PNG file cut in its header", [] { return cut(barePng(), 24); }, noFaults, 2, 7020, nullptr},
      {"a 256 x 256 bitmap cut short", [] { return cutBy(bitmap256(16), 100); }, noFaults, 4, 7020, nullptr},
  };
  for (const InspectFailure& c : cases) {
    reset();
    TempFile file(c.file());
    c.faults(spy);
    HGLOBAL handle = inspect(file);
    spy.clearFaults();
    EXPECT_EQ(handle, c.result) << c.what;
    expectOneReport(c.what, 731, c.step, c.messageId);
    EXPECT_EQ(spy.leftovers(), "") << c.what;
    if (handle && handle != kMinusOne) HostRecord(handle, &spy);
  }
}

// A 32-bit image with alpha of its own does not need its mask: once its colour
// rows are all there it opens, as a PNG (in an icon or a PNG file) does once its
// image data is complete.
// Every shorter prefix fails once. Decoded from a prefix, the record of the whole
// file delivers every row or fails once, and leaves no palette behind.
TEST_F(TrueColourOpen, EveryPrefixOfATrueColourIconFailsOnceOrOpensAndLeavesNothing) {
  struct Icon {
    std::vector<uint8_t> bytes;
    size_t opensFrom;
  };
  const std::vector<uint8_t> dib = dib32File(), png = pngFile(), bare = barePng();
  // The PNG opens without its IEND chunk: the image is complete before it.
  const Icon icons[] = {{dib, dib.size() - 16 * 4}, {png, png.size() - 12}, {bare, bare.size() - 12}};
  for (const Icon& icon : icons) {
    const std::vector<uint8_t>& bytes = icon.bytes;
    TempFile whole(bytes);
    reset();
    HostRecord record(inspect(whole), &spy);
    const uint32_t height = record.u32(kHeight);
    const uint32_t stride = (record.u32(kWidth) + 3) & ~3u;
    // Failed decodings delete the record's palette; this one has none to lose.
    DeleteObject(record.palette());
    record.setU32(kPalette, 0);
    TempFile file;
    for (size_t n = 0; n < bytes.size(); ++n) {
      reset();
      const std::string what = std::to_string(n) + " of " + std::to_string(bytes.size()) + " bytes";
      file.rewrite(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
      HGLOBAL handle = inspect(file);
      if (n >= icon.opensFrom) {
        ASSERT_NE(handle, nullptr) << what;
        ASSERT_NE(handle, kMinusOne) << what;
        EXPECT_TRUE(spy.reports().empty()) << what;
        HostRecord(handle, &spy);
      } else {
        EXPECT_EQ(handle, nullptr) << what;
        ASSERT_EQ(spy.reports().size(), 1u) << what;
        EXPECT_EQ(spy.reports()[0].messageId, spy.reports()[0].step == 7 ? 7023 : 7020) << what;
      }
      EXPECT_EQ(spy.leftovers(), "") << what;

      // The whole file's record over the prefix.
      reset();
      RowSink sink(stride);
      const LONG result = decode(file, record, sink);
      if (n >= icon.opensFrom) {
        EXPECT_EQ(result, 1) << what;
        EXPECT_EQ(sink.calls().size(), height) << what;
      } else {
        EXPECT_EQ(result, 0) << what;
        ASSERT_EQ(spy.reports().size(), 1u) << what;
        EXPECT_EQ(spy.reports()[0].operation, 732) << what;
        EXPECT_EQ(spy.reports()[0].messageId, 7021) << what;
      }
      EXPECT_EQ(spy.leftovers(), "") << what;
      EXPECT_EQ(record.lockCount(), 0u) << what;
    }
  }
}

// Hostile PNGs, in an icon or as a PNG file, cost no more memory than the largest
// image the module opens: one
// whose header claims 30000 x 30000 is no candidate at all, and a decompression
// bomb (1024 x 1024 by its header, data that inflates to far more) is inflated
// only as far as its image goes, inside the one working block its probe sized.
TEST_F(TrueColourOpen, HostilePngsTakeNoMoreThanTheCappedMemory) {
  using fixtures::pngChunk;
  auto png = [](uint32_t side, const std::vector<uint8_t>& inflated) {
    std::vector<uint8_t> p = fixtures::pngSignature();
    for (const auto& chunk : {pngChunk("IHDR", fixtures::pngHeaderData(side, side, 8, fixtures::kPngRgbaType)),
                              pngChunk("IDAT", fixtures::zlibCompress(inflated, 9)), pngChunk("IEND", {})})
      p.insert(p.end(), chunk.begin(), chunk.end());
    return p;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    bool opens;
    size_t blocks;  // working blocks taken
  };
  const Case cases[] = {
      {"30000 x 30000 by its header", png(30000, std::vector<uint8_t>(1000, 0)), false, 0},
      {"a decompression bomb", png(1024, std::vector<uint8_t>(24u << 20, 0)), true, 1},
  };
  // The largest image's block: its inflated rows, the picture, one index a pixel
  // and the reduction's work, with room to spare.
  const uintptr_t cap = uintptr_t(16) << 20;
  for (const Case& c : cases) {
    for (bool bare : {false, true}) {
      reset();
      const std::string what = std::string(c.what) + (bare ? ", a PNG file" : ", in an icon");
      TempFile file(bare ? c.png : buildIconFile({fixtures::pngEntry(c.png, 0, 0)}));
      HGLOBAL handle = inspect(file);
      if (c.opens) {
        ASSERT_NE(handle, nullptr) << what;
        ASSERT_NE(handle, kMinusOne) << what;
        EXPECT_TRUE(spy.reports().empty()) << what;
        HostRecord record(handle, &spy);
        EXPECT_EQ(record.u32(kWidth), 1024u) << what;
      } else {
        EXPECT_EQ(handle, nullptr) << what;
        // In an icon its directory width is 0 and nothing else is there: nothing
        // chosen, as ever. A PNG file: its header is no icon's, as ever.
        expectOneReport(what, 731, bare ? 2 : 5, 7020);
      }
      size_t blocks = 0;
      for (const Call& call : spy.callsOf(Fn::GlobalAlloc)) {
        EXPECT_LE(call.args[1], cap) << what;
        if (call.args[1] > 4096) ++blocks;
      }
      EXPECT_EQ(blocks, c.blocks) << what;
      EXPECT_EQ(spy.leftovers(), "") << what;
    }
  }
}

struct DecodeFailure {
  const char* what;
  std::function<void(PlatformSpy&)> faults;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> change;  // the file, after inspection
  int step;
  int messageId;
  LONG stopAt;  // rowProc's result at its third call; 0: no stop
};

TEST_F(TrueColourOpen, EachDecodingFailureReportsOnceDeletesThePaletteAndLeavesNothing) {
  const auto same = [](std::vector<uint8_t> b) { return b; };
  const DecodeFailure cases[] = {
      {"no block", failNth(Fn::GlobalAlloc, 1), same, 1, 7015, 0},
      {"the block not locked", failNth(Fn::GlobalLock, 2), same, 2, 7015, 0},
      {"the file cut short since", noFaults, [](std::vector<uint8_t> b) { return cutBy(b, 20); }, 4, 7021, 0},
      {"the image no longer decodes", noFaults, [](std::vector<uint8_t> b) { return corrupt(b); }, 4, 7021, 0},
      {"the host stops at the third row", noFaults, same, 0, 0, -2},
  };
  for (const DecodeFailure& c : cases) {
    reset();
    const std::vector<uint8_t> bytes = pngFile();
    TempFile whole(bytes);
    HGLOBAL handle = inspect(whole);
    ASSERT_NE(handle, nullptr) << c.what;
    ASSERT_NE(handle, kMinusOne) << c.what;
    HostRecord record(handle, &spy);
    const HPALETTE palette = record.palette();
    reset();
    TempFile file(c.change(bytes));
    c.faults(spy);
    RowSink sink(20);
    if (c.stopAt) sink.stopAt(2, c.stopAt);
    EXPECT_EQ(decode(file, record, sink), c.stopAt ? c.stopAt : 0) << c.what;
    spy.clearFaults();
    if (c.stopAt) {
      EXPECT_TRUE(spy.reports().empty()) << c.what;
      EXPECT_EQ(sink.calls().size(), 3u) << c.what;
    } else {
      expectOneReport(c.what, 732, c.step, c.messageId);
      EXPECT_TRUE(sink.calls().empty()) << c.what;
    }
    EXPECT_EQ(record.u32(kPalette), 0u) << c.what;
    EXPECT_EQ(GetObjectType(palette), 0u) << c.what << ": the palette still exists";
    EXPECT_EQ(spy.leftovers(), "") << c.what;
    EXPECT_EQ(record.lockCount(), 0u) << c.what;
  }
}

}  // namespace
