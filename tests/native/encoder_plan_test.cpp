#include "core/ico/encoder_plan.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vuzazo {
namespace {

EncoderFormat format(int32_t dataType) {
  EncoderFormat f{};
  EXPECT_TRUE(encoderFormatFor(dataType, &f)) << dataType;
  return f;
}
const EncoderFormat kSixteen = format(8);
const EncoderFormat kBlackWhite = format(64);

TEST(EncoderFormat, OnlySixteenColoursAndBlackAndWhiteAreWritten) {
  EXPECT_EQ(kSixteen.colours, 16u);
  EXPECT_EQ(kSixteen.bitsPerPixel, 4u);
  EXPECT_EQ(kSixteen.rowBytes, 16u);
  EXPECT_EQ(kBlackWhite.colours, 2u);
  EXPECT_EQ(kBlackWhite.bitsPerPixel, 1u);
  EXPECT_EQ(kBlackWhite.rowBytes, 4u);
  for (int32_t refused : {4, 0, -1, 1, 2, 16, 24, 63, 65, 72, 256}) {
    EncoderFormat f{99, 99, 99};
    EXPECT_FALSE(encoderFormatFor(refused, &f)) << refused;
  }
}

TEST(EncoderFormat, FileSizesAndOffsets) {
  EXPECT_EQ(iconPixelOffset(kSixteen), 126u);
  EXPECT_EQ(iconSizeImage(kSixteen), 640u);
  EXPECT_EQ(iconBytesInRes(kSixteen), 744u);
  EXPECT_EQ(iconFileLength(kSixteen), 766u);
  EXPECT_EQ(iconPixelOffset(kBlackWhite), 70u);
  EXPECT_EQ(iconSizeImage(kBlackWhite), 256u);
  EXPECT_EQ(iconBytesInRes(kBlackWhite), 304u);
  EXPECT_EQ(iconFileLength(kBlackWhite), 326u);
  // The mask follows the colour bitmap: 638 and 198.
  EXPECT_EQ(iconPixelOffset(kSixteen) + kIconSide * kSixteen.rowBytes, 638u);
  EXPECT_EQ(iconPixelOffset(kBlackWhite) + kIconSide * kBlackWhite.rowBytes, 198u);
}

TEST(EncoderHeaders, AreTheBytesOfTheWrittenFile) {
  uint8_t dir[6];
  std::memset(dir, 0xAA, sizeof dir);
  buildIconDir(dir);
  EXPECT_EQ(std::vector<uint8_t>(dir, dir + 6), (std::vector<uint8_t>{0, 0, 1, 0, 1, 0}));

  struct Case {
    const char* what;
    const EncoderFormat& f;
    std::vector<uint8_t> entry;
    std::vector<uint8_t> header;
  };
  const Case cases[] = {
      {"16 colours",
       kSixteen,
       {32, 32, 16, 0, 0, 0, 0, 0, 0xE8, 0x02, 0, 0, 22, 0, 0, 0},
       {40,   0,    0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0,
        0x80, 0x02, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"black and white",
       kBlackWhite,
       {32, 32, 2, 0, 0, 0, 0, 0, 0x30, 0x01, 0, 0, 22, 0, 0, 0},
       {40,   0,    0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
        0x00, 0x01, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t entry[16];
    uint8_t header[40];
    // Every byte must be set by the builders, whatever the buffer held.
    std::memset(entry, 0xAA, sizeof entry);
    std::memset(header, 0xAA, sizeof header);
    buildDirEntry(c.f, entry);
    buildBitmapHeader(c.f, header);
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 16), c.entry) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(header, header + 40), c.header) << c.what;
  }
}

TEST(EncoderPalette, DefaultsAreBlackWhiteAndTheUnscaledGreyRamp) {
  std::vector<uint8_t> bw(8, 0xAA);
  buildDefaultPalette(kBlackWhite, bw.data());
  EXPECT_EQ(bw, (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));

  std::vector<uint8_t> sixteen(64, 0xAA);
  buildDefaultPalette(kSixteen, sixteen.data());
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_EQ(sixteen[4 * i + 0], i) << i;
    EXPECT_EQ(sixteen[4 * i + 1], i) << i;
    EXPECT_EQ(sixteen[4 * i + 2], i) << i;
    EXPECT_EQ(sixteen[4 * i + 3], 0) << i;
  }
}

TEST(EncoderPalette, FetchedEntriesBecomeBlueGreenRedAndTheRestStaysBlack) {
  // Entries as GetPaletteEntries fills them: red, green, blue, flags.
  std::vector<uint8_t> entries;
  for (uint8_t i = 0; i < 16; ++i) {
    entries.push_back(static_cast<uint8_t>(0x10 + i));  // red
    entries.push_back(static_cast<uint8_t>(0x40 + i));  // green
    entries.push_back(static_cast<uint8_t>(0x80 + i));  // blue
    entries.push_back(0x01);                            // PC_RESERVED: never copied
  }
  struct Case {
    const EncoderFormat& f;
    uint32_t fetched;
  };
  for (const Case& c :
       {Case{kSixteen, 16}, Case{kSixteen, 5}, Case{kSixteen, 0}, Case{kBlackWhite, 2}, Case{kBlackWhite, 1}}) {
    std::vector<uint8_t> out(paletteBytes(c.f), 0xAA);
    buildPaletteFromEntries(c.f, entries.data(), c.fetched, out.data());
    for (uint32_t i = 0; i < c.f.colours; ++i) {
      const bool have = i < c.fetched;
      const std::string what = std::to_string(c.f.colours) + " colours, " + std::to_string(c.fetched) +
                               " fetched, entry " + std::to_string(i);
      EXPECT_EQ(out[4 * i + 0], have ? 0x80 + i : 0) << what;
      EXPECT_EQ(out[4 * i + 1], have ? 0x40 + i : 0) << what;
      EXPECT_EQ(out[4 * i + 2], have ? 0x10 + i : 0) << what;
      EXPECT_EQ(out[4 * i + 3], 0) << what;
    }
  }
}

// The source sizes every plan is checked against.
struct SourceSize {
  const char* what;
  uint32_t width;
  uint32_t height;
};
const SourceSize kSizes[] = {
    {"32x32", 32, 32},
    {"64x64", 64, 64},
    {"16x16", 16, 16},
    {"40x20", 40, 20},
    {"1x1", 1, 1},
    {"height 0", 32, 0},
    {"width 0", 0, 20},
    {"33x33", 33, 33},
    {"255x255", 255, 255},
    {"2^31 both ways", 0x80000000u, 0x80000000u},
    {"largest both ways", 0xFFFFFFFFu, 0xFFFFFFFFu},
};

// Rows: each fetched row is a source row, fetched once, bottom first, and for a
// source higher than 32 it is the floor of y * H / 32 counted from the bottom
// (checked as the defining inequality, in 64 bits).
TEST(EncoderRows, EveryFileRowTakesItsSourceRowOrIsBlank) {
  for (const SourceSize& size : kSizes) {
    const uint64_t h = size.height;
    int calls = 0;
    uint64_t previous = UINT64_MAX;
    for (uint32_t y = 0; y < 32; ++y) {
      const IconRowSource r = iconRowSource(y, size.height);
      const std::string what = std::string(size.what) + ", file row " + std::to_string(y);
      if (h <= 32 && y < 32 - h) {
        EXPECT_FALSE(r.fetch) << what;
        continue;
      }
      ASSERT_TRUE(r.fetch) << what;
      ++calls;
      ASSERT_LT(r.rowNumber, h) << what;
      const uint64_t fromBottom = h - 1 - r.rowNumber;
      if (h > 32) {
        EXPECT_LE(fromBottom * 32, y * h) << what;
        EXPECT_GT((fromBottom + 1) * 32, y * h) << what;
      } else {
        EXPECT_EQ(fromBottom, y - (32 - h)) << what;
      }
      EXPECT_LT(r.rowNumber, previous) << what << ": rows go from the bottom up, each once";
      previous = r.rowNumber;
      const uint32_t flags = 1u | (y == 0 ? 4u : 0u) | (y == 31 ? 2u : 0u);
      EXPECT_EQ(r.flags, flags) << what;
    }
    EXPECT_EQ(calls, static_cast<int>(h < 32 ? h : 32)) << size.what;
  }
}

std::vector<IconRowSource> fetchedRows(uint32_t height) {
  std::vector<IconRowSource> out;
  for (uint32_t y = 0; y < 32; ++y) {
    const IconRowSource r = iconRowSource(y, height);
    if (r.fetch) out.push_back(r);
  }
  return out;
}

TEST(EncoderRows, TheRowsAndFlagsOfTheNamedSizes) {
  // 32 rows: 31 down to 0, the first with 5, the last with 3.
  std::vector<IconRowSource> rows = fetchedRows(32);
  ASSERT_EQ(rows.size(), 32u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(rows[i].rowNumber, 31 - i);
  EXPECT_EQ(rows.front().flags, 5u);
  EXPECT_EQ(rows[1].flags, 1u);
  EXPECT_EQ(rows.back().flags, 3u);

  // 64 rows: 63, 61, ..., 1; the top row 0 is never fetched.
  rows = fetchedRows(64);
  ASSERT_EQ(rows.size(), 32u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(rows[i].rowNumber, 63 - 2 * i);

  // 16 rows: file rows 0 to 15 blank, then 15 down to 0; never flag 4.
  EXPECT_FALSE(iconRowSource(15, 16).fetch);
  rows = fetchedRows(16);
  ASSERT_EQ(rows.size(), 16u);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(rows[i].rowNumber, 15 - i);
    EXPECT_EQ(rows[i].flags, i == 15 ? 3u : 1u);
  }

  // 20 rows: file rows 0 to 11 blank.
  EXPECT_FALSE(iconRowSource(11, 20).fetch);
  EXPECT_EQ(iconRowSource(12, 20).rowNumber, 19u);

  // One row: one call, row 0, flags 3. No row: no call.
  rows = fetchedRows(1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rowNumber, 0u);
  EXPECT_EQ(rows[0].flags, 3u);
  EXPECT_TRUE(fetchedRows(0).empty());

  // The largest height: 31 * H does not fit 32 bits; wrapping would fetch row
  // 4160749567 for file row 31 instead of 134217727.
  EXPECT_EQ(iconRowSource(31, 0xFFFFFFFFu).rowNumber, 134217727u);
  EXPECT_EQ(iconRowSource(0, 0xFFFFFFFFu).rowNumber, 0xFFFFFFFEu);
}

TEST(EncoderColumns, EachIconColumnTakesItsSourceColumn) {
  for (const SourceSize& size : kSizes) {
    const uint64_t w = size.width;
    uint64_t previous = 0;
    for (uint32_t x = 0; x < 32; ++x) {
      const uint64_t c = sourceColumn(x, size.width);
      const std::string what = std::string(size.what) + ", column " + std::to_string(x);
      if (w > 32) {
        EXPECT_LT(c, w) << what;
        EXPECT_LE(c * 32, x * w) << what;
        EXPECT_GT((c + 1) * 32, x * w) << what;
        if (x > 0) EXPECT_GT(c, previous) << what;
      } else {
        EXPECT_EQ(c, x) << what;
      }
      previous = c;
    }
  }
  EXPECT_EQ(sourceColumn(31, 64), 62u);
  EXPECT_EQ(sourceColumn(31, 40), 38u);
  EXPECT_EQ(sourceColumn(31, 0xFFFFFFFFu), 4160749567u);
}

// A host row of exactly its size on the heap: under ASan a read of one byte more
// is a failure.
std::unique_ptr<uint8_t[]> exactRow(uint64_t bytes) { return std::unique_ptr<uint8_t[]>(new uint8_t[bytes]()); }

TEST(EncoderSampling, ReadsOnlyTheSampledPixelsInsideTheRow) {
  struct Case {
    const char* what;
    const EncoderFormat& f;
    uint32_t width;
  };
  const Case cases[] = {
      {"16 colours, 32", kSixteen, 32},   {"16 colours, 64", kSixteen, 64}, {"16 colours, 40", kSixteen, 40},
      {"16 colours, 16", kSixteen, 16},   {"16 colours, 1", kSixteen, 1},   {"16 colours, 0", kSixteen, 0},
      {"16 colours, 255", kSixteen, 255}, {"b/w, 32", kBlackWhite, 32},     {"b/w, 64", kBlackWhite, 64},
      {"b/w, 40", kBlackWhite, 40},       {"b/w, 33", kBlackWhite, 33},     {"b/w, 9", kBlackWhite, 9},
      {"b/w, 1", kBlackWhite, 1},         {"b/w, 0", kBlackWhite, 0},       {"b/w, 255", kBlackWhite, 255},
  };
  // Source pixel c of the test row: a value that differs between neighbours.
  auto sourcePixel = [](const EncoderFormat& f, uint32_t c) -> uint8_t {
    return f.bitsPerPixel == 1 ? static_cast<uint8_t>((c * 7 / 3) & 1) : static_cast<uint8_t>((c * 5 + 3) % 16);
  };
  for (const Case& c : cases) {
    // The host's form: a byte a pixel, or a bit a pixel rounded up to whole bytes.
    const uint64_t bytes = c.f.bitsPerPixel == 1 ? (uint64_t(c.width) + 7) / 8 : c.width;
    std::unique_ptr<uint8_t[]> row = exactRow(bytes);
    for (uint32_t i = 0; i < c.width; ++i) {
      if (c.f.bitsPerPixel == 1)
        row[i / 8] = static_cast<uint8_t>(row[i / 8] | (sourcePixel(c.f, i) << (7 - i % 8)));
      else
        row[i] = sourcePixel(c.f, i);
    }
    uint8_t pixels[32];
    std::memset(pixels, 0xAA, sizeof pixels);
    sampleIconRow(c.f, row.get(), c.width, pixels);
    for (uint32_t x = 0; x < 32; ++x) {
      const uint32_t col = c.width > 32 ? x * c.width / 32 : x;
      const uint8_t want = col < c.width ? sourcePixel(c.f, col) : 0;
      EXPECT_EQ(pixels[x], want) << c.what << ", column " << x;
    }
    // No source row: all index 0, and the row pointer is not touched.
    std::memset(pixels, 0xAA, sizeof pixels);
    sampleIconRow(c.f, nullptr, c.width, pixels);
    for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(pixels[x], 0) << c.what << ", blank row, column " << x;
  }
}

// A row wider than 2^32 / 31 pixels, mapped but barely committed, with a page no
// one may touch right after its last byte: the sampled columns hold marks, every
// other byte 0, so a column computed with a wrapped product reads 0.
TEST(EncoderSampling, HugeRowsAreSampledAtTheirTrueColumns) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uint32_t width = 0xFFFFF000u;  // page-aligned, so the guard page follows the row's last byte
  ASSERT_EQ(width % page, 0u);
  void* map = mmap(nullptr, static_cast<size_t>(width) + page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "cannot map a 4 GB row here";
  uint8_t* row = static_cast<uint8_t*>(map);
  ASSERT_EQ(mprotect(row + width, page, PROT_NONE), 0);
  uint8_t want[32];
  for (uint32_t x = 0; x < 32; ++x) {
    const uint64_t c = static_cast<uint64_t>(x) * width / 32;
    want[x] = static_cast<uint8_t>(x % 15 + 1);
    row[c] = want[x];
  }
  uint8_t pixels[32] = {};
  sampleIconRow(kSixteen, row, width, pixels);
  for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(pixels[x], want[x]) << "column " << x;

  // The same row read as black and white: bit 7 - c mod 8 of byte c / 8.
  const uint32_t bwWidth = 0xFFFFFFFFu;  // its 536870912 bytes fit inside the mapping
  std::memset(pixels, 0xAA, sizeof pixels);
  for (uint32_t x = 0; x < 32; ++x) row[static_cast<uint64_t>(x) * width / 32] = 0;
  for (uint32_t x = 0; x < 32; ++x) {
    const uint64_t c = static_cast<uint64_t>(x) * bwWidth / 32;
    row[c / 8] = static_cast<uint8_t>(1u << (7 - c % 8));
  }
  sampleIconRow(kBlackWhite, row, bwWidth, pixels);
  for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(pixels[x], 1) << "black and white column " << x;
  munmap(map, static_cast<size_t>(width) + page);
}

TEST(EncoderPacking, NibblesHighFirstAndBitsMostSignificantFirst) {
  uint8_t pixels[32];
  for (uint32_t x = 0; x < 32; ++x) pixels[x] = static_cast<uint8_t>(x % 16);
  uint8_t out[16];
  std::memset(out, 0xAA, sizeof out);
  packIconRow(kSixteen, pixels, out);
  const uint8_t ramp[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                            0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(std::memcmp(out, ramp, 16), 0);

  // An index above 15 keeps to its own nibble: 0x1F then 0x2E packs as 0xFE,
  // not as 0xF0 + 0x2E = 0x1E (the left pixel turned into 1).
  std::memset(pixels, 0, sizeof pixels);
  pixels[0] = 0x1F;
  pixels[1] = 0x2E;
  pixels[31] = 0x35;
  packIconRow(kSixteen, pixels, out);
  EXPECT_EQ(out[0], 0xFE);
  EXPECT_EQ(out[15], 0x05);

  // Black and white: pixel x is bit 7 - x mod 8 of byte x / 8.
  std::memset(pixels, 0, sizeof pixels);
  for (uint32_t x : {0u, 9u, 10u, 23u, 31u}) pixels[x] = 1;
  uint8_t bits[4];
  std::memset(bits, 0xAA, sizeof bits);
  packIconRow(kBlackWhite, pixels, bits);
  EXPECT_EQ(bits[0], 0x80);
  EXPECT_EQ(bits[1], 0x60);
  EXPECT_EQ(bits[2], 0x01);
  EXPECT_EQ(bits[3], 0x01);
}

}  // namespace
}  // namespace vuzazo
