// qvIcoFileWrite in the shipped module, driven as the host drives it: the two files
// it writes, byte for byte; the rows it asks for and their flags; the record before
// and after; every point of failure with its one report; and the platform's own
// icon loader reading what was written.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/host_side/host_record_layout.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/row_source.h"
#include "tests/wine/harness/temp_file.h"

namespace {

using namespace vuzazo::hostrec;

// Reads four bytes as a little-endian value, so 01 02 03 00 gives 0x00030201. There is no bounds
// check: the caller must make sure that at + 4 bytes exist, which is why the tests assert a file's
// size before reading from it.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The inverse of u32: the low byte goes first, whatever the byte order of the machine.
void put32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}

// The defaults describe a full, tagged 32x32 record of 16 colours with no palette. The tests fill
// this by position, as in {kRecordSize, 26, type}, so reordering the fields would silently change
// what those tests build.
struct RecordRecipe {
  SIZE_T size = kRecordSize;
  uint32_t tag = 26;
  int32_t dataType = kIndexed16;
  uint32_t width = 32;
  uint32_t height = 32;
  HPALETTE palette = nullptr;
};

// The host's record: every byte a pattern, so that a byte the module must leave
// alone shows whether it did; then the fields the encoder reads.
HGLOBAL makeRecord(const RecordRecipe& recipe) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, recipe.size);
  auto* b = static_cast<uint8_t*>(GlobalLock(h));
  // The step of 13 is odd, so the pattern runs through all 256 byte values before it repeats, and
  // neighbouring bytes differ. A byte that was cleared or moved by a few places therefore shows up
  // in a comparison.
  for (SIZE_T i = 0; i < recipe.size; ++i) b[i] = uint8_t(i * 13 + 7);
  put32(b + kWidth, recipe.width);
  put32(b + kHeight, recipe.height);
  put32(b + kDataType, uint32_t(recipe.dataType));
  // The record has four bytes for the palette handle, so the handle is cut to 32 bits here; the
  // palette test compares it in the same cut form.
  put32(b + kPalette, uint32_t(reinterpret_cast<uintptr_t>(recipe.palette)));
  // A 640-byte record ends before the tag. Without this check the write would run past the end of
  // the block.
  if (recipe.size >= kTag + 4) put32(b + kTag, recipe.tag);
  GlobalUnlock(h);
  return h;
}

// The length comes from GlobalSize and not from the recipe, so a resize made by the module shows
// up in the length of the copy. The copy stays valid after the block is changed or freed, which
// lets a test compare before with after.
std::vector<uint8_t> recordBytes(HGLOBAL h) {
  const SIZE_T size = GlobalSize(h);
  auto* b = static_cast<uint8_t*>(GlobalLock(h));
  std::vector<uint8_t> out(b, b + size);
  GlobalUnlock(h);
  return out;
}

// After a save: the fields of a written file set, every other byte as it was.
void expectSavedRecord(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, uint32_t colours,
                       const std::string& what) {
  ASSERT_EQ(after.size(), kRecordSize) << what;
  // Two arrays work together here: want holds the expected value and known says whether there is
  // one. Bytes beyond the end of a shorter original record stay unknown unless a field below
  // covers them, because nothing defines what a resize puts there.
  std::vector<uint8_t> want(kRecordSize, 0);
  std::vector<bool> known(kRecordSize, false);
  // The double bound serves both directions: a 700-byte record fills the first 700 places, and a
  // 1000-byte record is compared up to kRecordSize, the rest having been cut off.
  for (size_t i = 0; i < before.size() && i < kRecordSize; ++i) {
    want[i] = before[i];
    known[i] = true;
  }
  // Runs after the copy above, so a field's expected value replaces the old byte. It also marks
  // the byte as known, so a field that lies in the grown part of a record is checked too.
  auto set = [&](size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) {
      want[at + i] = uint8_t(v >> (8 * i));
      known[at + i] = true;
    }
  };
  set(kReadable, 1, 4);
  set(kHostValue580, 0, 4);
  set(kHostValue584, 1, 4);
  set(kHostValue616, 0, 4);
  set(kHostValue648, 0, 4);
  set(kHostValue652, 0, 4);
  set(kHostValue682, 0, 2);
  set(kTag, 26, 4);
  set(kPaletteOffset, 62, 4);
  set(kPixelOffset, 62 + 4 * colours, 4);
  set(kColorCount, colours, 4);
  set(kWhiteIndex, 0, 1);
  // For a record that began with 700 bytes, bytes 700 to 761 are compared just where a field was
  // set. EXPECT is used so that one run lists each wrong byte.
  for (size_t i = 0; i < kRecordSize; ++i)
    if (known[i]) {
      EXPECT_EQ(after[i], want[i]) << what << ": record byte " << i;
    }
}

// Picks one pixel out of the written file. Pixels start at 70 (62 + 2 * 4) or 126 (62 + 16 * 4),
// with 4 or 16 bytes to a row. The leftmost pixel is in the highest bits: in black and white, x =
// 10 is bit 5 of byte 1; in 16 colours, x = 5 is the low half of byte 2. File row 0 is the bottom
// row of the picture.
uint8_t filePixel(const std::vector<uint8_t>& f, bool bw, uint32_t x, uint32_t fileRow) {
  if (bw) return uint8_t((f[70 + fileRow * 4 + x / 8] >> (7 - x % 8)) & 1);
  const uint8_t b = f[126 + fileRow * 16 + x / 2];
  return uint8_t(x % 2 == 0 ? b >> 4 : b & 15);
}

// The file expected for a host image, built here field by field.
std::vector<uint8_t> expectedFile(const RowSource& s, bool bw, const std::vector<uint8_t>& palette) {
  std::vector<uint8_t> f;
  auto u16 = [&](uint16_t v) {
    f.push_back(uint8_t(v));
    f.push_back(uint8_t(v >> 8));
  };
  auto u32le = [&](uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  };
  const uint32_t colours = bw ? 2 : 16;
  // ICONDIR
  u16(0);
  u16(1);
  u16(1);
  // ICONDIRENTRY
  f.push_back(32);
  f.push_back(32);
  f.push_back(uint8_t(colours));
  f.push_back(0);
  // Planes and bit count are zero in the directory entry; the real values stand in the bitmap
  // header below.
  u16(0);
  u16(0);
  // The size of everything after the directory: header 40, palette 8 or 64, pixels 128 or 512,
  // mask 128. That makes 304 or 744.
  u32le(bw ? 304 : 744);
  // The offset of the bitmap header: 6 bytes of ICONDIR and 16 of the one entry.
  u32le(22);
  // BITMAPINFOHEADER
  u32le(40);
  u32le(32);
  // An icon's bitmap header counts the colour rows and the mask rows together, so a 32-row icon
  // says 64.
  u32le(64);
  u16(1);
  u16(bw ? 1 : 4);
  u32le(0);
  // Pixels and mask without the palette: 128 + 128 = 256, or 512 + 128 = 640.
  u32le(bw ? 256 : 640);
  for (int i = 0; i < 4; ++i) u32le(0);
  // 6 + 16 + 40 = 62. These checks are EXPECT because gtest's ASSERT macros return without a value
  // and so cannot be used in a function that returns the file.
  EXPECT_EQ(f.size(), 62u);
  EXPECT_EQ(palette.size(), 4 * colours);
  f.insert(f.end(), palette.begin(), palette.end());
  for (uint32_t y = 0; y < 32; ++y) {
    if (bw) {
      for (uint32_t k = 0; k < 4; ++k) {
        uint8_t b = 0;
        // Eight pixels go into one byte with the leftmost in bit 7, so pixels 1,0,0,0,0,0,0,1 give
        // 0x81. Each pixel must be 0 or 1, or it would spill into its neighbours' bits.
        for (uint32_t i = 0; i < 8; ++i) b = uint8_t(b | expectedIconPixel(s, true, 8 * k + i, y) << (7 - i));
        f.push_back(b);
      }
    } else {
      for (uint32_t k = 0; k < 16; ++k)
        f.push_back(uint8_t(expectedIconPixel(s, false, 2 * k, y) << 4 | expectedIconPixel(s, false, 2 * k + 1, y)));
    }
  }
  // The mask is 32 rows of 4 bytes. A clear bit means opaque, so all zeros show the whole square.
  f.insert(f.end(), 128, 0);
  return f;
}

// The 16-colour table expected when the record has no palette handle. The levels are the bare
// indices 0 to 15, not spread over 0 to 255, so the ramp is very dark.
std::vector<uint8_t> greyRamp() {
  std::vector<uint8_t> p;
  for (uint8_t i = 0; i < 16; ++i) p.insert(p.end(), {i, i, i, 0});
  return p;
}
const std::vector<uint8_t> kBlackThenWhite = {0, 0, 0, 0, 255, 255, 255, 0};

// A GDI palette made by the test, as the host would hold one.
HPALETTE makePalette(const std::vector<PALETTEENTRY>& entries) {
  // LOGPALETTE declares room for a single entry, so the block is sized by hand: 4 bytes for
  // version and count, then 4 for each entry. The caller owns the returned palette and must delete
  // it.
  std::vector<uint8_t> block(4 + 4 * entries.size());
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  // The version number that GDI defines for a LOGPALETTE.
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(entries.size());
  std::memcpy(lp->palPalEntry, entries.data(), 4 * entries.size());
  return CreatePalette(lp);
}

// Red, green and blue move by different steps, so swapped channels or shifted entries change the
// table. Values beyond a byte wrap: red of entry 16 is 260, stored as 4. Odd entries carry
// PC_RESERVED, so a flag byte copied into the file's fourth byte would differ from the zero that
// tableOf expects.
std::vector<PALETTEENTRY> distinctEntries(unsigned n) {
  std::vector<PALETTEENTRY> e;
  for (unsigned i = 0; i < n; ++i)
    e.push_back({BYTE(20 + 15 * i), BYTE(200 - 11 * i), BYTE(60 + 7 * i), BYTE(i % 2 ? PC_RESERVED : 0)});
  return e;
}

// The colour table the file should hold for these entries: blue, green, red, 0.
std::vector<uint8_t> tableOf(const std::vector<PALETTEENTRY>& e, unsigned colours) {
  std::vector<uint8_t> p(4 * colours, 0);
  // Both limits matter: 5 entries for 16 colours leave 11 black ones, and 40 entries are cut to
  // the first 16.
  for (unsigned i = 0; i < colours && i < e.size(); ++i) {
    p[4 * i] = e[i].peBlue;
    p[4 * i + 1] = e[i].peGreen;
    p[4 * i + 2] = e[i].peRed;
  }
  return p;
}

// Column and row have different weights, so swapped axes or a row that is off by one change the
// picture. For example, x = 8, y = 2 gives (24 + 10 + 1) % 16 = 3. The arithmetic is unsigned, so
// large coordinates wrap in a defined way.
uint8_t pattern16(uint32_t x, uint32_t y) { return uint8_t((x * 3 + y * 5 + x / 7) % 16); }
uint8_t patternBw(uint32_t x, uint32_t y) { return uint8_t(((x * 7) / 3 + y + x / 5) & 1); }

// gtest builds a new fixture for each test, so the spy's log, reports and faults start afresh per
// test but pile up over the cases inside one. Tests that loop therefore clear what they count, or
// take a baseline first.
class EncodeTest : public ::testing::Test {
 protected:
  // The TempFile travels with the result, so the file's path can still be used after save returns,
  // as the icon loader test does.
  struct Saved {
    LONG result;
    std::vector<uint8_t> file;
    std::unique_ptr<TempFile> temp;
  };

  // Runs one save from start to end: open a file, call the module with the record and the row
  // callback, close, read back. The record stays the caller's, to inspect and to free.
  Saved save(HGLOBAL record, RowSource& source) {
    Saved s{0, {}, std::make_unique<TempFile>()};
    HostFile file(s.temp->createForWrite());
    EXPECT_NE(file.get(), HFILE_ERROR);
    s.result = module.qvIcoFileWrite(file.get(), record, source.context(), RowSource::proc());
    // The file handle belongs to the caller side and is closed here after both success and
    // failure, before the contents are read back.
    file.close();
    s.file = s.temp->contents();
    return s;
  }

  // Looks at what the spy has counted since the fixture was made. A call after a loop therefore
  // covers all the loop's saves, while a call inside it names the case that leaked.
  void expectNothingHeld(const std::string& what) {
    EXPECT_TRUE(spy.liveBlocks().empty()) << what << ": " << spy.liveBlocks().size() << " block(s) not freed";
    EXPECT_EQ(spy.outstandingLocks(), 0) << what;
  }

  // Declared before the spy because members are initialised in order of declaration and the spy
  // takes the module's handle.
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy{module.handle};
};

TEST_F(EncodeTest, SixteenColoursWithoutPaletteByteForByte) {
  RowSource source(32, 32, kIndexed16, pattern16);
  HGLOBAL record = makeRecord({});
  const std::vector<uint8_t> before = recordBytes(record);
  Saved s = save(record, source);
  EXPECT_EQ(s.result, 1);
  // 62 bytes of headers, 64 of palette, 512 of pixels and 128 of mask. This is an ASSERT because
  // the checks below index into the file.
  ASSERT_EQ(s.file.size(), 766u);
  EXPECT_EQ(s.file, expectedFile(source, false, greyRamp()));
  // The palette bytes spelled out: 00 00 00 00, 01 01 01 00, ..., 0F 0F 0F 00.
  EXPECT_EQ(u32(s.file, 62), 0x00000000u);
  EXPECT_EQ(u32(s.file, 66), 0x00010101u);
  // Entry 15 lies at 62 + 15 * 4 = 122.
  EXPECT_EQ(u32(s.file, 122), 0x000F0F0Fu);
  // The mask from 638 on is all clear.
  EXPECT_EQ(std::vector<uint8_t>(s.file.begin() + 638, s.file.end()), std::vector<uint8_t>(128, 0));
  EXPECT_TRUE(spy.reports().empty());
  expectSavedRecord(before, recordBytes(record), 16, "16 colours");
  expectNothingHeld("16 colours");
  // With no palette handle in the record the grey ramp is used, and GDI is not asked for entries.
  EXPECT_EQ(spy.calls(Fn::GetPaletteEntries), 0);
  GlobalFree(record);
}

TEST_F(EncodeTest, BlackAndWhiteWithoutPaletteByteForByte) {
  RowSource source(32, 32, kBlackWhite, patternBw);
  HGLOBAL record = makeRecord({kRecordSize, 26, kBlackWhite});
  const std::vector<uint8_t> before = recordBytes(record);
  Saved s = save(record, source);
  EXPECT_EQ(s.result, 1);
  // 62 + 8 + 128 + 128 = 326.
  ASSERT_EQ(s.file.size(), 326u);
  EXPECT_EQ(s.file, expectedFile(source, true, kBlackThenWhite));
  // The mask starts at 70 + 32 * 4 = 198.
  EXPECT_EQ(std::vector<uint8_t>(s.file.begin() + 198, s.file.end()), std::vector<uint8_t>(128, 0));
  EXPECT_TRUE(spy.reports().empty());
  const std::vector<uint8_t> after = recordBytes(record);
  expectSavedRecord(before, after, 2, "black and white");
  // Plain numbers, so that these two fields are also checked without the formula that
  // expectSavedRecord uses.
  EXPECT_EQ(u32(after, kPixelOffset), 70u);
  EXPECT_EQ(u32(after, kColorCount), 2u);
  expectNothingHeld("black and white");
  GlobalFree(record);
}

// The writes themselves: one per header, the palette in one at 62 after a seek,
// one per row after a seek to the pixels, the mask in one.
TEST_F(EncodeTest, WritesEachPieceInOneWrite) {
  for (int32_t type : {kIndexed16, kBlackWhite}) {
    // The counts below are for one save, so the log of the previous type has to go.
    spy.clearLog();
    RowSource source(32, 32, type, type == kBlackWhite ? patternBw : pattern16);
    HGLOBAL record = makeRecord({kRecordSize, 26, type});
    Saved s = save(record, source);
    EXPECT_EQ(s.result, 1);
    const uint32_t colours = type == kBlackWhite ? 2 : 16, rowBytes = type == kBlackWhite ? 4 : 16;
    // The byte counts of the writes in order: file header, directory entry, bitmap header,
    // palette. With the 32 rows and the mask that makes 37 writes, the numbering the failure test
    // relies on.
    std::vector<uintptr_t> want = {6, 16, 40, 4 * colours};
    for (int i = 0; i < 32; ++i) want.push_back(rowBytes);
    want.push_back(128);
    std::vector<uintptr_t> got;
    std::vector<uintptr_t> seeks;
    // The log is in call order, so the number of writes collected so far tells where in the save a
    // seek happened. The arguments are those of _lwrite (file, buffer, count) and _llseek (file,
    // offset, origin).
    for (const Call& c : spy.log()) {
      if (c.fn == Fn::Lwrite) got.push_back(c.args[2]);
      if (c.fn == Fn::Llseek) {
        EXPECT_EQ(c.args[2], uintptr_t(FILE_BEGIN));
        // Seeks come just before the palette and before the first row.
        EXPECT_TRUE(got.size() == 3 || got.size() == 4) << "seek after " << got.size() << " writes";
        seeks.push_back(c.args[1]);
      }
    }
    EXPECT_EQ(got, want) << type;
    EXPECT_EQ(seeks, (std::vector<uintptr_t>{62, 62 + 4 * colours})) << type;
    // Three zero-filled movable blocks: the palette as written, the fetched entries, the row buffer.
    std::vector<uintptr_t> sizes;
    for (const Call& c : spy.callsOf(Fn::GlobalAlloc)) {
      EXPECT_EQ(c.args[0], uintptr_t(GMEM_MOVEABLE | GMEM_ZEROINIT));
      sizes.push_back(c.args[1]);
    }
    // For 16 colours that is 66, 80 and 160 bytes, for black and white 10, 24 and 160. The row
    // buffer has the same size for both.
    EXPECT_EQ(sizes, (std::vector<uintptr_t>{4 * colours + 2, 4 * colours + 16, 160})) << type;
    GlobalFree(record);
  }
  expectNothingHeld("writes");
}

TEST_F(EncodeTest, PaletteComesFromTheHostsPaletteHandle) {
  struct Case {
    const char* what;
    int32_t type;
    unsigned entries;  // entries in the host's palette
  };
  const Case cases[] = {
      {"16 colours from 16 entries", kIndexed16, 16},
      {"16 colours from 5 entries: the rest black", kIndexed16, 5},
      {"16 colours from 40 entries: the first 16", kIndexed16, 40},
      {"black and white from 2 coloured entries", kBlackWhite, 2},
      {"black and white from 16 entries: the first 2", kBlackWhite, 16},
  };
  for (const Case& c : cases) {
    spy.clearLog();
    const std::vector<PALETTEENTRY> entries = distinctEntries(c.entries);
    HPALETTE palette = makePalette(entries);
    ASSERT_NE(palette, nullptr) << c.what;
    const bool bw = c.type == kBlackWhite;
    const unsigned colours = bw ? 2 : 16;
    RowSource source(32, 32, c.type, bw ? patternBw : pattern16);
    HGLOBAL record = makeRecord({kRecordSize, 26, c.type, 32, 32, palette});
    Saved s = save(record, source);
    EXPECT_EQ(s.result, 1) << c.what;
    EXPECT_EQ(s.file, expectedFile(source, bw, tableOf(entries, colours))) << c.what;
    const std::vector<Call> fetches = spy.callsOf(Fn::GetPaletteEntries);
    // ASSERT, because the next lines read the first element.
    ASSERT_EQ(fetches.size(), 1u) << c.what;
    EXPECT_EQ(fetches[0].args[0], uintptr_t(palette)) << c.what;
    EXPECT_EQ(fetches[0].args[1], 0u) << c.what;
    // The count asked for is the file's number of colours, even when the palette has 5 entries or
    // 40.
    EXPECT_EQ(fetches[0].args[2], colours) << c.what;
    // The palette stays the host's: still there, still in the record.
    EXPECT_EQ(u32(recordBytes(record), kPalette), uint32_t(uintptr_t(palette))) << c.what;
    // A deleted palette would no longer be reported as OBJ_PAL, so this catches a module that
    // frees the host's object.
    EXPECT_EQ(GetObjectType(palette), DWORD(OBJ_PAL)) << c.what;
    GlobalFree(record);
    DeleteObject(palette);
  }
  expectNothingHeld("palettes");
}

TEST_F(EncodeTest, APaletteThatGivesNoEntriesLeavesTheTableBlack) {
  const std::vector<PALETTEENTRY> entries = distinctEntries(16);
  HPALETTE palette = makePalette(entries);
  RowSource source(32, 32, kIndexed16, pattern16);
  HGLOBAL record = makeRecord({kRecordSize, 26, kIndexed16, 32, 32, palette});
  // Makes the single fetch fail although the palette itself is good.
  spy.failNth(Fn::GetPaletteEntries, 1);
  Saved s = save(record, source);
  // A failed fetch does not count as a failed save: the result is 1, nothing is reported, and the
  // 64 palette bytes are zero. This is not the grey ramp, which belongs to a record without a
  // handle.
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.file, expectedFile(source, false, std::vector<uint8_t>(64, 0)));
  EXPECT_TRUE(spy.reports().empty());
  GlobalFree(record);
  DeleteObject(palette);
}

// The rows asked for, in order, with their words; what lands in the file; and that
// each row is written before the next is asked for.
TEST_F(EncodeTest, AsksForTheSampledRowsAndWritesTheSampledPixels) {
  struct Case {
    const char* what;
    uint32_t width;
    uint32_t height;
    bool sparse;  // rows too wide to fill: only the sampled columns are filled
  };
  const Case cases[] = {
      {"32x32", 32, 32, false},
      {"64x64", 64, 64, false},
      {"16x16", 16, 16, false},
      {"40x20", 40, 20, false},
      {"1x1", 1, 1, false},
      {"height 0", 32, 0, false},
      {"width 0", 0, 20, false},
      {"33x100", 33, 100, false},
      {"255x255", 255, 255, false},
      {"100000x3", 100000, 3, false},
      {"7 x largest height", 7, 0xFFFFFFFFu, false},
      {"2^28 wide, 2 high", 0x10000000u, 2, true},
  };
  for (int32_t type : {kIndexed16, kBlackWhite}) {
    const bool bw = type == kBlackWhite;
    for (const Case& c : cases) {
      if (c.sparse && !bw) continue;  // a 256 MB row of bytes is more than this process can map
      const std::string what = std::string(c.what) + (bw ? ", black and white" : ", 16 colours");
      RowSource source(c.width, c.height, type,
                       c.sparse ? [](uint32_t, uint32_t) -> uint8_t { return 1; }
                                : RowSource::Pixel(bw ? patternBw : pattern16));
      if (c.sparse) {
        std::vector<uint32_t> columns;
        for (uint64_t x = 0; x < 32; ++x) columns.push_back(uint32_t(x * c.width / 32));
        source.fillOnly(columns);
      }
      source.setProbe([this] { return spy.calls(Fn::Lwrite); });
      HGLOBAL record = makeRecord({kRecordSize, 26, type, c.width, c.height});
      const int writesBefore = spy.calls(Fn::Lwrite);
      Saved s = save(record, source);
      EXPECT_EQ(s.result, 1) << what;
      ASSERT_EQ(s.file.size(), bw ? 326u : 766u) << what;

      // The calls: one per file row that has a source row, in file-row order.
      std::vector<RowRequest> want;
      const uint64_t h = c.height;
      for (uint32_t y = 0; y < 32; ++y) {
        uint64_t fromBottom;
        if (h > 32) {
          fromBottom = y * h / 32;
        } else if (y >= 32 - h) {
          fromBottom = y - (32 - h);
        } else {
          continue;
        }
        const LONG flags = 1 | (y == 0 ? 4 : 0) | (y == 31 ? 2 : 0);
        want.push_back(
            {source.context(), 0, LONG(h - 1 - fromBottom), LONG(c.width), 1, flags, -1, 7, writesBefore + 4 + int(y)});
      }
      const std::vector<RowRequest>& got = source.calls();
      ASSERT_EQ(got.size(), want.size()) << what;
      for (size_t i = 0; i < want.size(); ++i) {
        const std::string call = what + ", call " + std::to_string(i + 1);
        EXPECT_EQ(got[i].context, want[i].context) << call;
        EXPECT_EQ(got[i].zero, 0) << call;
        EXPECT_EQ(uint32_t(got[i].row), uint32_t(want[i].row)) << call;
        EXPECT_EQ(uint32_t(got[i].width), c.width) << call;
        EXPECT_EQ(got[i].one, 1) << call;
        EXPECT_EQ(got[i].flags, want[i].flags) << call;
        EXPECT_EQ(got[i].minusOne, -1) << call;
        EXPECT_EQ(got[i].seven, 7) << call;
        // Headers, palette and every earlier icon row are in the file already.
        EXPECT_EQ(got[i].probe, want[i].probe) << call;
      }

      for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
          ASSERT_EQ(filePixel(s.file, bw, x, y), expectedIconPixel(source, bw, x, y))
              << what << ", file row " << y << ", column " << x;
      EXPECT_TRUE(spy.reports().empty()) << what;
      GlobalFree(record);
    }
  }
  expectNothingHeld("sizes");
}

TEST_F(EncodeTest, TheNamedSizesAskForTheirRows) {
  // Runs a save for one size and gives back the row and flags of each request, so the expectations
  // below can be literal numbers instead of a repeat of the sampling formula.
  auto rowsOf = [&](uint32_t w, uint32_t h) {
    RowSource source(w, h, kIndexed16, pattern16);
    HGLOBAL record = makeRecord({kRecordSize, 26, kIndexed16, w, h});
    EXPECT_EQ(save(record, source).result, 1);
    GlobalFree(record);
    std::vector<std::pair<uint32_t, LONG>> rows;
    for (const RowRequest& c : source.calls()) rows.push_back({uint32_t(c.row), c.flags});
    return rows;
  };
  auto rows = rowsOf(64, 64);
  ASSERT_EQ(rows.size(), 32u);
  // Flags 5 are 1 | 4, on file row 0; the 3 further down is 1 | 2, on file row 31.
  EXPECT_EQ(rows[0], std::make_pair(63u, LONG(5)));
  EXPECT_EQ(rows[1], std::make_pair(61u, LONG(1)));
  EXPECT_EQ(rows[31], std::make_pair(1u, LONG(3)));
  rows = rowsOf(16, 16);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], std::make_pair(15u, LONG(1)));
  EXPECT_EQ(rows[15], std::make_pair(0u, LONG(3)));
  rows = rowsOf(5, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::make_pair(0u, LONG(3)));
  // With height 0 no file row has a source row, so the callback is not called, yet the save
  // succeeds.
  EXPECT_TRUE(rowsOf(32, 0).empty());
  // 31 * H wraps in 32 bits for the largest height; the true row is 134217727.
  rows = rowsOf(3, 0xFFFFFFFFu);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows[0].first, 0xFFFFFFFEu);
  // 31 * 0xFFFFFFFF / 32 is 4160749567, and 4294967294 - 4160749567 = 134217727.
  EXPECT_EQ(rows[31].first, 134217727u);
  expectNothingHeld("named sizes");
}

TEST_F(EncodeTest, ARowCellWithoutAnAddressGivesABlankRow) {
  RowSource source(32, 32, kIndexed16, pattern16);
  source.giveNullRows();
  HGLOBAL record = makeRecord({});
  Saved s = save(record, source);
  EXPECT_EQ(s.result, 1);
  // A missing address does not end the save: the remaining rows are still asked for.
  EXPECT_EQ(source.calls().size(), 32u);
  ASSERT_EQ(s.file.size(), 766u);
  // All 512 pixel bytes and the 128 mask bytes are zero.
  EXPECT_EQ(std::vector<uint8_t>(s.file.begin() + 126, s.file.end()), std::vector<uint8_t>(640, 0));
  GlobalFree(record);
  expectNothingHeld("null rows");
}

TEST_F(EncodeTest, AStopByTheHostEndsTheSaveWithItsValueAndNoReport) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t width, height;
    int stopAt;
    LONG_PTR value;
    // The row whose request is refused is not written, and neither is the mask. Blank rows before
    // the first request do count: a 16-row source stopped at once leaves 126 + 16 * 16 = 382
    // bytes.
    size_t fileLength;  // headers, palette and the rows before the stop
  };
  const Case cases[] = {
      {"-1 on the third call", kIndexed16, 32, 32, 3, -1, 62 + 64 + 2 * 16},
      {"0 on the first call", kIndexed16, 32, 32, 1, 0, 126},
      {"-1 on the last call", kBlackWhite, 32, 32, 32, -1, 70 + 31 * 4},
      {"0 on the first call of a 16-row source", kIndexed16, 16, 16, 1, 0, 126 + 16 * 16},
      {"-1 on the only call of a 64-wide, 1-row source", kBlackWhite, 64, 1, 1, -1, 70 + 31 * 4},
  };
  for (const Case& c : cases) {
    spy.clearReports();
    RowSource source(c.width, c.height, c.type, c.type == kBlackWhite ? patternBw : pattern16);
    source.stopAt(c.stopAt, c.value);
    HGLOBAL record = makeRecord({kRecordSize, 26, c.type, c.width, c.height});
    const std::vector<uint8_t> before = recordBytes(record);
    Saved s = save(record, source);
    // The callback's value comes back unchanged. A stop with 0 thus returns the same as a failure,
    // and the empty report list is what tells them apart.
    EXPECT_EQ(s.result, LONG(c.value)) << c.what;
    EXPECT_EQ(int(source.calls().size()), c.stopAt) << c.what;
    EXPECT_EQ(s.file.size(), c.fileLength) << c.what;
    EXPECT_TRUE(spy.reports().empty()) << c.what;
    // The record's fields are updated after the file is complete, so a stopped save leaves each
    // byte as it was.
    EXPECT_EQ(recordBytes(record), before) << c.what << ": the record is not updated";
    expectNothingHeld(c.what);
    GlobalFree(record);
  }
}

TEST_F(EncodeTest, RefusesEveryOtherDataTypeBeforeWritingAnything) {
  // The list includes 4 and 1, which the file uses as bit counts but which are not accepted as
  // data types.
  for (int32_t type : {4, 0, 1, 2, 16, -1, 63, 65}) {
    spy.clearReports();
    spy.clearLog();
    RowSource source(32, 32, type, pattern16);
    HGLOBAL record = makeRecord({kRecordSize, 26, type});
    const std::vector<uint8_t> before = recordBytes(record);
    Saved s = save(record, source);
    const std::string what = "data type " + std::to_string(type);
    EXPECT_EQ(s.result, 0) << what;
    ASSERT_EQ(spy.reports().size(), 1u) << what;
    const Report& r = spy.reports()[0];
    EXPECT_EQ(r.operation, 733) << what;
    EXPECT_EQ(r.stage, 2) << what;
    EXPECT_EQ(r.step, 2) << what;
    EXPECT_EQ(r.messageId, 7023) << what;
    EXPECT_EQ(r.text, "Unknown file format or file with unsupported characteristics.") << what;
    EXPECT_TRUE(s.file.empty()) << what;
    // The type is checked before the first write, seek or allocation, so a refusal leaves the file
    // empty and has nothing to undo.
    EXPECT_EQ(spy.calls(Fn::Lwrite) + spy.calls(Fn::Llseek) + spy.calls(Fn::GlobalAlloc), 0) << what;
    EXPECT_TRUE(source.calls().empty()) << what;
    EXPECT_EQ(recordBytes(record), before) << what;
    expectNothingHeld(what);
    GlobalFree(record);
  }
}

TEST_F(EncodeTest, ARecordOfAnotherTagOrSizeEndsAsAFullRecordUnderTheSameHandle) {
  struct Case {
    const char* what;
    SIZE_T size;
    uint32_t tag;
    int reallocs;  // GlobalReAlloc calls: the first resize if needed, and the final one
  };
  const Case cases[] = {
      {"700 bytes, tag 0", 700, 0, 2},   {"762 bytes, tag 25", 762, 25, 2},
      {"1000 bytes, tag 0", 1000, 0, 2}, {"1000 bytes, tag 26", 1000, 26, 1},
      {"762 bytes, tag 26", 762, 26, 1}, {"640 bytes: no room for a tag", 640, 0, 2},
  };
  for (const Case& c : cases) {
    for (int32_t type : {kIndexed16, kBlackWhite}) {
      spy.clearLog();
      const std::string what = std::string(c.what) + (type == kBlackWhite ? ", black and white" : ", 16 colours");
      RowSource source(32, 32, type, type == kBlackWhite ? patternBw : pattern16);
      HGLOBAL record = makeRecord({c.size, c.tag, type});
      const std::vector<uint8_t> before = recordBytes(record);
      Saved s = save(record, source);
      EXPECT_EQ(s.result, 1) << what;
      EXPECT_EQ(s.file.size(), type == kBlackWhite ? 326u : 766u) << what;
      const std::vector<Call> reallocs = spy.callsOf(Fn::GlobalReAlloc);
      ASSERT_EQ(int(reallocs.size()), c.reallocs) << what;
      for (const Call& r : reallocs) {
        EXPECT_EQ(r.args[0], uintptr_t(record)) << what;
        EXPECT_EQ(r.args[1], kRecordSize) << what;
        EXPECT_EQ(r.args[2], uintptr_t(GMEM_MOVEABLE)) << what;
        EXPECT_EQ(r.result, uintptr_t(record)) << what << ": the handle stays the host's";
      }
      EXPECT_EQ(GlobalSize(record), kRecordSize) << what;
      expectSavedRecord(before, recordBytes(record), type == kBlackWhite ? 2 : 16, what);
      EXPECT_TRUE(spy.reports().empty()) << what;
      expectNothingHeld(what);
      GlobalFree(record);
    }
  }
}

// Every point of failure, made to fail in the shipped module through its imports.
TEST_F(EncodeTest, EveryFailureIsReportedOnceAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t tag;  // 0: a 700-byte record of another tag; 26: a full record
    Fn fn;
    // Counted from 1 within the save under test. Write 5 is the first row, after three headers and
    // the palette; write 36 is the last row and write 37 the mask.
    int nth;
    int stage, step, messageId;
    // A write made to fail leaves all but its last byte in the file, so a short first row gives
    // 126 + 15 = 141. A failure between writes leaves a whole number of pieces, such as 62 or 126.
    size_t fileLength;  // how far the file was written
    int rowCalls;
    // False in the two cases that fail before the new tag is stored: the first resize, and the
    // lock that follows it.
    bool tagged;  // the record is 762 bytes and tagged 26 afterwards
  };
  const char* kMemory = "Insufficient global memory.";
  const char* kWrite = "File writing error.";
  // Locks: the record, the palette block, the entries block, the row buffer, the
  // record again for the update (a record of another tag is locked once more after
  // its resize). Allocations: palette, entries, row buffer.
  const Case cases[] = {
      {"record cannot be locked", kIndexed16, 26, Fn::GlobalLock, 1, 2, 1, 7015, 0, 0, true},
      {"record of another tag cannot be resized", kIndexed16, 0, Fn::GlobalReAlloc, 1, 2, 1, 7015, 0, 0, false},
      {"resized record cannot be locked", kIndexed16, 0, Fn::GlobalLock, 2, 2, 1, 7015, 0, 0, false},
      {"file header written short", kIndexed16, 26, Fn::Lwrite, 1, 2, 3, 7022, 5, 0, true},
      {"directory entry written short", kIndexed16, 26, Fn::Lwrite, 2, 2, 3, 7022, 21, 0, true},
      {"bitmap header written short", kIndexed16, 26, Fn::Lwrite, 3, 2, 4, 7022, 61, 0, true},
      {"palette block not allocated", kIndexed16, 26, Fn::GlobalAlloc, 1, 2, 5, 7022, 62, 0, true},
      {"entries block not allocated", kIndexed16, 26, Fn::GlobalAlloc, 2, 2, 5, 7022, 62, 0, true},
      {"palette block not locked", kIndexed16, 26, Fn::GlobalLock, 2, 2, 5, 7022, 62, 0, true},
      {"entries block not locked", kIndexed16, 26, Fn::GlobalLock, 3, 2, 5, 7022, 62, 0, true},
      {"seek to the palette fails", kIndexed16, 26, Fn::Llseek, 1, 2, 5, 7022, 62, 0, true},
      {"palette written short", kIndexed16, 26, Fn::Lwrite, 4, 2, 5, 7022, 125, 0, true},
      {"row buffer not allocated", kIndexed16, 26, Fn::GlobalAlloc, 3, 4, 1, 7015, 126, 0, true},
      {"row buffer not locked", kIndexed16, 26, Fn::GlobalLock, 4, 4, 2, 7015, 126, 0, true},
      {"seek to the rows fails", kIndexed16, 26, Fn::Llseek, 2, 4, 3, 7022, 126, 0, true},
      {"first row written short", kIndexed16, 26, Fn::Lwrite, 5, 4, 3, 7022, 141, 1, true},
      {"second row written short", kIndexed16, 26, Fn::Lwrite, 6, 4, 3, 7022, 157, 2, true},
      {"last row written short", kIndexed16, 26, Fn::Lwrite, 36, 4, 3, 7022, 637, 32, true},
      {"mask written short", kIndexed16, 26, Fn::Lwrite, 37, 4, 4, 7022, 765, 32, true},
      {"final resize fails", kIndexed16, 26, Fn::GlobalReAlloc, 1, 2, 6, 7015, 766, 32, true},
      {"final lock fails", kIndexed16, 26, Fn::GlobalLock, 5, 2, 6, 7015, 766, 32, true},
      {"final resize of a retagged record fails", kIndexed16, 0, Fn::GlobalReAlloc, 2, 2, 6, 7015, 766, 32, true},
      {"b/w header written short", kBlackWhite, 26, Fn::Lwrite, 1, 2, 3, 7022, 5, 0, true},
      {"b/w palette written short", kBlackWhite, 26, Fn::Lwrite, 4, 2, 5, 7022, 69, 0, true},
      {"b/w row buffer not allocated", kBlackWhite, 26, Fn::GlobalAlloc, 3, 4, 1, 7015, 70, 0, true},
      {"b/w last row written short", kBlackWhite, 26, Fn::Lwrite, 36, 4, 3, 7022, 197, 32, true},
      {"b/w mask written short", kBlackWhite, 26, Fn::Lwrite, 37, 4, 4, 7022, 325, 32, true},
      {"b/w final resize fails", kBlackWhite, 0, Fn::GlobalReAlloc, 2, 2, 6, 7015, 326, 32, true},
  };
  for (const Case& c : cases) {
    const bool bw = c.type == kBlackWhite;
    HPALETTE palette = makePalette(distinctEntries(16));
    // A palette is set in each case, so the saves fetch entries from GDI rather than use the
    // built-in colours.
    const RecordRecipe recipe{c.tag == 26 ? kRecordSize : 700, c.tag, c.type, 32, 32, palette};

    // The file the same save writes when nothing fails.
    std::vector<uint8_t> whole;
    {
      // The reference save has its own source and record, since a successful save updates the
      // record and adds to the source's list of calls.
      RowSource source(32, 32, c.type, bw ? patternBw : pattern16);
      HGLOBAL record = makeRecord(recipe);
      whole = save(record, source).file;
      GlobalFree(record);
    }
    ASSERT_EQ(whole.size(), bw ? 326u : 766u) << c.what;

    spy.clearReports();
    spy.clearFaults();
    RowSource source(32, 32, c.type, bw ? patternBw : pattern16);
    HGLOBAL record = makeRecord(recipe);
    const std::vector<uint8_t> before = recordBytes(record);
    // Armed after the reference save and once the record has been built and copied, so the fault
    // falls in the save under test. It is disarmed right after that save, before the checks touch
    // the record.
    spy.failNth(c.fn, c.nth);
    Saved s = save(record, source);
    spy.clearFaults();

    EXPECT_EQ(s.result, 0) << c.what;
    ASSERT_EQ(spy.reports().size(), 1u) << c.what;
    const Report& r = spy.reports()[0];
    EXPECT_EQ(r.operation, 733) << c.what;
    EXPECT_EQ(r.stage, c.stage) << c.what;
    EXPECT_EQ(r.step, c.step) << c.what;
    EXPECT_EQ(r.messageId, c.messageId) << c.what;
    EXPECT_EQ(r.text, c.messageId == 7015 ? kMemory : kWrite) << c.what;
    // The file as far as it was written, neither cut back nor removed.
    ASSERT_EQ(s.file.size(), c.fileLength) << c.what;
    EXPECT_TRUE(std::equal(s.file.begin(), s.file.end(), whole.begin())) << c.what;
    EXPECT_EQ(int(source.calls().size()), c.rowCalls) << c.what;
    // The record: not updated; only the resize and tag of a record of another tag.
    const std::vector<uint8_t> after = recordBytes(record);
    // The record has its old size just when the first resize of an untagged record is the call
    // that fails. If the lock after that resize fails, the record is already 762 bytes but still
    // has its old tag.
    const bool resized = c.tag == 26 || !(c.fn == Fn::GlobalReAlloc && c.nth == 1);
    EXPECT_EQ(after.size(), resized ? kRecordSize : before.size()) << c.what;
    // Runs over the original bytes, so whatever a resize added is not judged. The tag is skipped
    // here and checked on its own below.
    for (size_t i = 0; i < before.size(); ++i) {
      if (i >= kTag && i < kTag + 4) continue;
      ASSERT_EQ(after[i], before[i]) << c.what << ": record byte " << i;
    }
    EXPECT_EQ(u32(after, kTag), c.tagged ? 26u : c.tag) << c.what;
    expectNothingHeld(c.what);
    GlobalFree(record);
    DeleteObject(palette);
  }
}

// The platform's own icon loader reads each written file and finds the same pixels
// in the colours of the written palette, every pixel opaque.
TEST_F(EncodeTest, ThePlatformsIconLoaderReadsTheSamePixels) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t width, height;
    unsigned paletteEntries;  // 0: no palette handle
  };
  const Case cases[] = {
      {"16 colours, own palette, 32x32", kIndexed16, 32, 32, 16},
      {"16 colours, grey ramp, 64x40", kIndexed16, 64, 40, 0},
      {"16 colours, own palette, 40x20", kIndexed16, 40, 20, 16},
      {"black and white, 32x32", kBlackWhite, 32, 32, 0},
      {"black and white, 100x7", kBlackWhite, 100, 7, 0},
      {"two colours of its own, 48x48", kBlackWhite, 48, 48, 2},
  };
  // GetDIBits needs a device context; the screen's serves for all the cases and is released at the
  // end.
  HDC screen = GetDC(nullptr);
  for (const Case& c : cases) {
    const bool bw = c.type == kBlackWhite;
    const unsigned colours = bw ? 2 : 16;
    const std::vector<PALETTEENTRY> entries = distinctEntries(c.paletteEntries);
    HPALETTE palette = c.paletteEntries ? makePalette(entries) : nullptr;
    const std::vector<uint8_t> table =
        c.paletteEntries ? tableOf(entries, colours) : (bw ? kBlackThenWhite : greyRamp());
    RowSource source(c.width, c.height, c.type, bw ? patternBw : pattern16);
    HGLOBAL record = makeRecord({kRecordSize, 26, c.type, c.width, c.height, palette});
    Saved s = save(record, source);
    ASSERT_EQ(s.result, 1) << c.what;

    // Size 0 goes with LR_DEFAULTSIZE, which lets the system choose its standard icon size; the
    // checks below expect 32 from both ways of asking.
    for (int size : {32, 0}) {
      const std::string what = std::string(c.what) + (size ? ", asked at 32x32" : ", default size");
      HICON icon = static_cast<HICON>(LoadImageA(nullptr, s.temp->path().c_str(), IMAGE_ICON, size, size,
                                                 LR_LOADFROMFILE | (size ? 0 : LR_DEFAULTSIZE)));
      ASSERT_NE(icon, nullptr) << what;
      ICONINFO ii{};
      // GetIconInfo creates new bitmaps that the caller owns, so they are deleted below in
      // addition to destroying the icon.
      ASSERT_TRUE(GetIconInfo(icon, &ii)) << what;
      EXPECT_TRUE(ii.fIcon) << what;

      // Read a bitmap as 32-bit pixels, top row first.
      auto pixelsOf = [&](HBITMAP bitmap, int* w, int* h) {
        BITMAP bm{};
        GetObjectA(bitmap, sizeof bm, &bm);
        *w = bm.bmWidth;
        *h = bm.bmHeight;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = bm.bmWidth;
        // A negative height asks for the top row first; a positive one would give the rows bottom
        // up.
        bi.bmiHeader.biHeight = -bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> px(size_t(bm.bmWidth) * bm.bmHeight);
        // GetDIBits returns the number of rows it copied, so anything but the full height is a
        // failed read.
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, bm.bmHeight, px.data(), &bi, DIB_RGB_COLORS), bm.bmHeight) << what;
        return px;
      };
      int mw = 0, mh = 0;
      const std::vector<uint32_t> mask = pixelsOf(ii.hbmMask, &mw, &mh);
      ASSERT_EQ(mw, 32) << what;
      std::vector<uint32_t> colour;
      if (ii.hbmColor) {
        int cw = 0, ch = 0;
        colour = pixelsOf(ii.hbmColor, &cw, &ch);
        ASSERT_EQ(cw, 32) << what;
        ASSERT_EQ(ch, 32) << what;
        ASSERT_EQ(mh, 32) << what;
      } else {
        // A monochrome icon: the mask bitmap holds the AND mask over the XOR bitmap.
        ASSERT_EQ(mh, 64) << what;
        // The first 32 * 32 pixels are the AND mask and the rest are the picture. The mask check
        // below still reads the right half, because it stays within the first 32 rows.
        colour.assign(mask.begin() + 32 * 32, mask.end());
      }
      for (uint32_t yTop = 0; yTop < 32; ++yTop) {
        for (uint32_t x = 0; x < 32; ++x) {
          // The file stores rows bottom up while the bitmaps were read top down, so the top row on
          // screen is file row 31.
          const uint8_t index = expectedIconPixel(source, bw, x, 31 - yTop);
          // The table holds blue, green, red; a 32-bit pixel has red in bits 16 to 23 and blue in
          // the lowest byte.
          const uint32_t rgb =
              uint32_t(table[4 * index + 2]) << 16 | uint32_t(table[4 * index + 1]) << 8 | table[4 * index];
          // The top byte of a 32-bit pixel carries no colour here and is masked off.
          ASSERT_EQ(colour[yTop * 32 + x] & 0xFFFFFF, rgb)
              << what << ", pixel (" << x << ", " << yTop << ") index " << int(index);
          ASSERT_EQ(mask[yTop * 32 + x] & 0xFFFFFF, 0u) << what << ": opaque at (" << x << ", " << yTop << ")";
        }
      }
      // The colour bitmap is absent for a monochrome icon, hence the test before deleting it.
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      DeleteObject(ii.hbmMask);
      DestroyIcon(icon);
    }
    GlobalFree(record);
    if (palette) DeleteObject(palette);
  }
  ReleaseDC(nullptr, screen);
  expectNothingHeld("platform reader");
}

}  // namespace
