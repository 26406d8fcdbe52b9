// The directory stage: what each entry says, as stored and as meant, read in one
// pass after the header or one at a time at its own place, with exactly the
// reads the walks have always made; and what a block's first 40 bytes say it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/ico/icon_directory.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/recording_source.h"
#include "tests/kit/true_colour_icons.h"

namespace vuzazo {
namespace {

using fixtures::buildIcon;
using fixtures::cut;
using fixtures::makeImage;
using fixtures::poke;

// Two entries: 16 colours at 32 x 32, then one whose size bytes read 0 (256)
// and whose bit count says 32, of 8 colours.
std::vector<uint8_t> twoEntries() {
  const std::vector<uint8_t> file = buildIcon({makeImage(32, 32, 16), makeImage(4, 4, 16)});
  return poke(poke(poke(poke(file, 22, 0, 1), 23, 0, 1), 24, 8, 1), 28, 32, 2);
}

struct DirectoryCase {
  const char* what;
  std::vector<uint8_t> file;
  DirectoryStatus status;
  bool pngStart;
  int entries;  // read in one pass; -1: the second read short
  const char* passLog;
};

TEST(IconDirectory, ReadsEntriesAsStoredAndAsMeantWithTheWalksOwnReads) {
  const DirectoryCase cases[] = {
      {"two entries", twoEntries(), DirectoryStatus::Ok, false, 2, " s0 r6 r16 r16"},
      {"header short", cut(twoEntries(), 5), DirectoryStatus::HeaderShort, false, 0, " s0 r6"},
      {"type 2", poke(twoEntries(), 2, 2, 2), DirectoryStatus::NotIcon, false, 0, " s0 r6"},
      {"reserved 1", poke(twoEntries(), 0, 1, 2), DirectoryStatus::NotIcon, false, 0, " s0 r6"},
      {"a PNG file", fixtures::softAlphaPng(4, 4), DirectoryStatus::NotIcon, true, 0, " s0 r6"},
      {"second entry cut short", cut(twoEntries(), 37), DirectoryStatus::Ok, false, -1, " s0 r6 r16 r16"},
  };
  for (const DirectoryCase& c : cases) {
    fixtures::RecordingSource source(c.file);
    IconDirectory directory(source);
    EXPECT_EQ(directory.readHeader(), c.status) << c.what;
    EXPECT_EQ(directory.pngStart(), c.pngStart) << c.what;
    std::vector<DirectoryEntry> read;
    if (c.status == DirectoryStatus::Ok) {
      EXPECT_EQ(directory.count(), 2u) << c.what;
      for (uint32_t i = 0; i < directory.count(); ++i) {
        DirectoryEntry e;
        if (!directory.readNext(&e)) break;
        read.push_back(e);
      }
    }
    EXPECT_EQ(int(read.size()), c.entries < 0 ? 1 : c.entries) << c.what;
    EXPECT_EQ(source.log, c.passLog) << c.what;
    if (c.entries != 2) continue;

    // As stored and as meant, and the same entries again at their own places.
    EXPECT_EQ(read[0].index, 0u);
    EXPECT_EQ(read[0].storedWidth, 32);
    EXPECT_EQ(read[0].width, 32u);
    EXPECT_EQ(read[0].colorCount, 16);
    EXPECT_FALSE(read[0].statesTrueColour());
    EXPECT_EQ(read[1].index, 1u);
    EXPECT_EQ(read[1].storedWidth, 0);
    EXPECT_EQ(read[1].storedHeight, 0);
    EXPECT_EQ(read[1].width, 256u);
    EXPECT_EQ(read[1].height, 256u);
    EXPECT_EQ(read[1].colorCount, 8);
    EXPECT_EQ(read[1].bitCount, 32);
    EXPECT_TRUE(read[1].statesTrueColour());
    EXPECT_LT(read[0].offset, read[1].offset);
    EXPECT_EQ(read[1].offset + read[1].size, c.file.size());
    fixtures::RecordingSource again(c.file);
    for (uint32_t i = 0; i < 2; ++i) {
      DirectoryEntry e;
      ASSERT_TRUE(readEntryAt(again, i, &e));
      EXPECT_EQ(e.index, i);
      EXPECT_EQ(e.offset, read[i].offset);
      EXPECT_EQ(e.width, read[i].width);
      EXPECT_EQ(e.bitCount, read[i].bitCount);
    }
    EXPECT_EQ(again.log, " s6 r16 s22 r16");
  }
  // An entry past the file, and one whose place does not fit in 32 bits: the
  // first is a short read, the second reads nothing.
  const std::vector<uint8_t> file = twoEntries();
  fixtures::RecordingSource source(file);
  DirectoryEntry e;
  EXPECT_FALSE(readEntryAt(source, 5000, &e));
  EXPECT_FALSE(readEntryAt(source, 0x10000000u, &e));
  EXPECT_EQ(source.log, " s80006 r16");
}

TEST(IconDirectory, TellsABlockByItsFirstFortyBytes) {
  struct BlockCase {
    const char* what;
    uint32_t biSize;
    uint16_t biBitCount;
    uint8_t colorCount;
    bool png;
    BlockKind kind;
    IcoDepth depth;
    bool trueColour;
  };
  const BlockCase cases[] = {
      {"8 bits", 40, 8, 0, false, BlockKind::Bitmap, IcoDepth::Bits8, false},
      {"bit count 0: the colour count decides", 40, 0, 16, false, BlockKind::Bitmap, IcoDepth::Bits4, false},
      {"bit count 0, 8 colours read as 16", 40, 0, 8, false, BlockKind::Bitmap, IcoDepth::Bits4, false},
      {"32 bits", 40, 32, 0, false, BlockKind::Bitmap, IcoDepth::Unsupported, true},
      {"a header of 108 bytes", 108, 8, 0, false, BlockKind::Unreadable, IcoDepth::Bits8, false},
      {"a header of 108 bytes, 24 bits", 108, 24, 0, false, BlockKind::Unreadable, IcoDepth::Unsupported, false},
      {"a PNG", 0, 0, 0, true, BlockKind::Png, IcoDepth::Bits8, false},
  };
  for (const BlockCase& c : cases) {
    uint8_t bytes[kBitmapHeaderSize] = {};
    if (c.png) {
      const std::vector<uint8_t> png = fixtures::softAlphaPng(4, 4);
      std::copy(png.begin(), png.begin() + kBitmapHeaderSize, bytes);
    } else {
      storeU32(bytes + kBiSize, c.biSize);
      storeU16(bytes + kBiBitCount, c.biBitCount);
    }
    const BlockStart start = blockStart(bytes, c.colorCount);
    EXPECT_EQ(start.kind, c.kind) << c.what;
    if (!c.png) EXPECT_EQ(start.depth, c.depth) << c.what;
    EXPECT_EQ(start.trueColourBitmap(), c.trueColour) << c.what;
  }
}

}  // namespace
}  // namespace vuzazo
