// A file saved by the module and opened again by the module: inspection describes
// a 32 x 32 image of the saved depth with the saved palette, and decoding hands
// back exactly the pixels the save sampled from the host image.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/host_side/host_record_layout.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/row_source.h"
#include "tests/wine/harness/temp_file.h"

namespace {

using namespace vuzazo::hostrec;

// Record fields are read bytewise, low byte first, so no alignment is needed; put32 is the
// inverse.
uint32_t u32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
void put32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}

// Builds the host's record for a save. Fields not set here stay 0 through GMEM_ZEROINIT, and a
// null palette is stored as 0. The caller frees the block; the palette handle is only noted in it
// and stays the caller's to delete.
HGLOBAL makeRecord(int32_t dataType, uint32_t width, uint32_t height, HPALETTE palette) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kRecordSize);
  auto* b = static_cast<uint8_t*>(GlobalLock(h));
  put32(b + kWidth, width);
  put32(b + kHeight, height);
  put32(b + kDataType, uint32_t(dataType));
  put32(b + kPalette, uint32_t(reinterpret_cast<uintptr_t>(palette)));
  put32(b + kTag, 26);
  GlobalUnlock(h);
  return h;
}

// The block is 4 header bytes plus 4 per entry, 68 for 16 colours. Up to 16 entries no component
// wraps: entry 0 is (250, 9, 77) and entry 15 is (55, 249, 152), so a swapped channel or shifted
// entry shows.
HPALETTE makePalette(unsigned n) {
  std::vector<uint8_t> block(4 + 4 * n);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  for (unsigned i = 0; i < n; ++i) lp->palPalEntry[i] = {BYTE(250 - 13 * i), BYTE(9 + 16 * i), BYTE(77 + 5 * i), 0};
  return CreatePalette(lp);
}

// Indices stay within 0 to 15, and 16 neighbouring columns of a row all differ, so a column
// sampled wrongly by less than 16 is noticed.
uint8_t pattern16(uint32_t x, uint32_t y) { return uint8_t((x * 5 + y * 3 + y / 4) % 16); }
uint8_t patternBw(uint32_t x, uint32_t y) { return uint8_t((x / 3 + y * 2 + x * y) & 1); }

// The host's side of decoding: keeps each row it is handed, in the host's form.
struct Delivered {
  bool blackWhite;
  struct Row {
    LONG row;
    LONG width;
    LONG flags;
    std::vector<uint8_t> bytes;
  };
  std::vector<Row> rows;
};

// Copies the row out through the pointer cell. A 32 pixel row is 4 bytes in black and white,
// packed 8 pixels to a byte, and 32 bytes in 16 colours. Returning 1 lets the decoding go on.
LONG WINAPI keepRow(LONG context, LONG, LONG row, LONG width, LONG, void** cell, LONG flags, LONG, LONG) {
  auto* d = reinterpret_cast<Delivered*>(static_cast<uintptr_t>(context));
  const auto* p = static_cast<const uint8_t*>(*cell);
  const size_t bytes = d->blackWhite ? (size_t(width) + 7) / 8 : size_t(width);
  d->rows.push_back({row, width, flags, std::vector<uint8_t>(p, p + bytes)});
  return 1;
}

TEST(RoundTrip, WhatTheModuleSavesItOpensAsTheSampledPixels) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t width, height;
    unsigned paletteEntries;  // 0: no palette handle, the default table
  };
  const Case cases[] = {
      {"16 colours, own palette, 32x32", kIndexed16, 32, 32, 16},
      {"16 colours, grey ramp, 40x20", kIndexed16, 40, 20, 0},
      {"16 colours, own palette, 255x3", kIndexed16, 255, 3, 16},
      {"black and white, 64x64", kBlackWhite, 64, 64, 0},
      {"black and white, 16x16", kBlackWhite, 16, 16, 0},
      {"two colours of its own, 33x77", kBlackWhite, 33, 77, 2},
  };
  const VuzazoModule& module = VuzazoModule::shipped();
  for (const Case& c : cases) {
    const bool bw = c.type == kBlackWhite;
    HPALETTE palette = c.paletteEntries ? makePalette(c.paletteEntries) : nullptr;
    RowSource source(c.width, c.height, c.type, bw ? patternBw : pattern16);
    HGLOBAL saved = makeRecord(c.type, c.width, c.height, palette);
    TempFile temp;
    {
      HostFile out(temp.createForWrite());
      ASSERT_EQ(module.qvIcoFileWrite(out.get(), saved, source.context(), RowSource::proc()), 1) << c.what;
    }
    GlobalFree(saved);

    HostFile in(temp.openRead());
    ASSERT_NE(in.get(), HFILE_ERROR) << c.what;
    HGLOBAL opened = module.qvIcoGetFileData(in.get(), 0, 0, 0);
    ASSERT_NE(opened, nullptr) << c.what << ": inspection refused the written file";
    ASSERT_NE(opened, reinterpret_cast<HGLOBAL>(-1)) << c.what;
    HPALETTE openedPalette = nullptr;
    {
      const auto* b = static_cast<const uint8_t*>(GlobalLock(opened));
      EXPECT_EQ(u32(b + kWidth), 32u) << c.what;
      EXPECT_EQ(u32(b + kHeight), 32u) << c.what;
      EXPECT_EQ(int32_t(u32(b + kDataType)), c.type) << c.what;
      EXPECT_EQ(u32(b + kTag), 26u) << c.what;
      EXPECT_EQ(u32(b + kPaletteOffset), 62u) << c.what;
      EXPECT_EQ(u32(b + kPixelOffset), bw ? 70u : 126u) << c.what;
      openedPalette = reinterpret_cast<HPALETTE>(uintptr_t(u32(b + kPalette)));
      GlobalUnlock(opened);
    }
    ASSERT_NE(openedPalette, nullptr) << c.what;
    if (!bw) {
      // The 16-colour palette comes back from the file's table as it was saved.
      PALETTEENTRY want[16] = {};
      PALETTEENTRY got[16] = {};
      if (palette) {
        GetPaletteEntries(palette, 0, 16, want);
      } else {
        for (int i = 0; i < 16; ++i) want[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
      }
      ASSERT_EQ(GetPaletteEntries(openedPalette, 0, 16, got), 16u) << c.what;
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(got[i].peRed, want[i].peRed) << c.what << ", entry " << i;
        EXPECT_EQ(got[i].peGreen, want[i].peGreen) << c.what << ", entry " << i;
        EXPECT_EQ(got[i].peBlue, want[i].peBlue) << c.what << ", entry " << i;
      }
    }

    Delivered delivered{bw, {}};
    const LONG read =
        module.qvIcoFileRead(in.get(), 0, opened, LONG(reinterpret_cast<uintptr_t>(&delivered)), &keepRow, 0);
    EXPECT_EQ(read, 1) << c.what;
    ASSERT_EQ(delivered.rows.size(), 32u) << c.what;
    for (uint32_t i = 0; i < 32; ++i) {
      const Delivered::Row& row = delivered.rows[i];
      // Bottom row first, numbered from the top.
      ASSERT_EQ(row.row, LONG(31 - i)) << c.what;
      ASSERT_EQ(row.width, 32) << c.what;
      const uint32_t fileRow = 31 - uint32_t(row.row);
      for (uint32_t x = 0; x < 32; ++x) {
        const uint8_t got = bw ? uint8_t((row.bytes[x / 8] >> (7 - x % 8)) & 1) : row.bytes[x];
        ASSERT_EQ(got, expectedIconPixel(source, bw, x, fileRow)) << c.what << ", row " << row.row << ", column " << x;
      }
    }

    // Both now belong to this host.
    DeleteObject(openedPalette);
    GlobalFree(opened);
    if (palette) DeleteObject(palette);
  }
}

}  // namespace
