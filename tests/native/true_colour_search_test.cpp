// The true-colour search under broken and costly files: a block named as an
// image by its first bytes but failing the probe's later checks is a candidate
// that fails, reported as damaged rather than as no icon at all, and still falls
// back to the next; and a file cannot make the search read one block over and
// over or decode more than the budget's pixels, however many entries or blocks
// it has. Over recording sources and platforms.
#include <gtest/gtest.h>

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

namespace vuzazo {
namespace {

using fixtures::buildIconFile;
using fixtures::IconEntry;
using fixtures::RecordingInspection;
using fixtures::RecordingSource;

uint32_t blockOf(const std::vector<uint8_t>& file, uint32_t entry) {
  return loadU32(&file[dirEntryOffset(entry) + kEntryImageOffset]);
}

// A 32 x 32 PNG whose IHDR says what the arguments say, with a CRC that matches,
// followed by the image data of a good 32 x 32 RGBA PNG.
std::vector<uint8_t> pngWithHeader(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0,
                                   uint8_t compression = 0, uint8_t filter = 0) {
  const std::vector<uint8_t> good = fixtures::softAlphaPng(32, 32);
  std::vector<uint8_t> p = fixtures::pngSignature();
  const std::vector<uint8_t> ihdr =
      fixtures::pngChunk("IHDR", fixtures::pngHeaderData(w, h, depth, type, interlace, compression, filter));
  p.insert(p.end(), ihdr.begin(), ihdr.end());
  p.insert(p.end(), good.begin() + 33, good.end());
  return p;
}

std::vector<uint8_t> firstBytes(const std::vector<uint8_t>& bytes, size_t n) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + n);
}

IconEntry pngBlock(std::vector<uint8_t> png) { return fixtures::pngEntry(std::move(png), 32, 32); }

IconEntry dibBlock(fixtures::DibImage image) { return fixtures::entryFor(image); }

// A 32 x 32 bitmap block whose header field at `at` is set to value.
IconEntry dibWith(size_t at, uint32_t value) {
  IconEntry e = fixtures::softAlphaEntry(32);
  storeU32(e.block.data() + at, value);
  return e;
}

// A 32 x 32 bitmap block whose header says another depth, compression and width.
IconEntry dibOfDepth(uint16_t bits, uint32_t compression, uint32_t width) {
  IconEntry e = fixtures::softAlphaEntry(32);
  storeU16(e.block.data() + kBiBitCount, bits);
  storeU32(e.block.data() + kBiCompression, compression);
  storeU32(e.block.data() + kBiWidth, width);
  return e;
}

// The 32 x 32 bitfields bitmap, its block ending `keep` bytes into its masks.
IconEntry fieldsCut(size_t keep) {
  IconEntry e = dibBlock(fixtures::makeDib(32, 32, fixtures::DibKind::Fields32));
  e.block.resize(kBitmapHeaderSize + keep);
  return e;
}

IconEntry fieldsMasked(uint32_t red) {
  fixtures::DibImage image = fixtures::makeDib(32, 32, fixtures::DibKind::Fields32);
  image.fieldMasks = {red, 0x0000ff00, 0x000000ff};
  return dibBlock(image);
}

struct DamagedCase {
  const char* what;
  IconEntry block;     // a 32 x 32 candidate by its first bytes
  bool endsTheFile;    // cut short: it must be the last block
  const char* report;  // alone in its file
};

std::vector<DamagedCase> damagedCases() {
  std::vector<uint8_t> crc = fixtures::softAlphaPng(32, 32);
  crc[29] ^= 1;
  return {
      {"the IHDR's CRC wrong", pngBlock(crc), false, "TrueColourUnreadable"},
      {"compression method 1", pngBlock(pngWithHeader(32, 32, 8, 6, 0, 1)), false, "TrueColourUnreadable"},
      {"filter method 1", pngBlock(pngWithHeader(32, 32, 8, 6, 0, 0, 1)), false, "TrueColourUnreadable"},
      {"interlace method 2", pngBlock(pngWithHeader(32, 32, 8, 6, 2)), false, "TrueColourUnreadable"},
      {"RGBA at 4 bits", pngBlock(pngWithHeader(32, 32, 4, 6)), false, "TrueColourUnreadable"},
      {"colour type 5", pngBlock(pngWithHeader(32, 32, 8, 5)), false, "TrueColourUnreadable"},
      {"width 0", pngBlock(pngWithHeader(0, 32, 8, 6)), false, "TrueColourUnreadable"},
      {"height 0", pngBlock(pngWithHeader(32, 0, 8, 6)), false, "TrueColourUnreadable"},
      {"cut inside the IHDR's data", pngBlock(firstBytes(fixtures::softAlphaPng(32, 32), 27)), true,
       "TrueColourCutShort"},
      {"cut inside the IHDR's CRC", pngBlock(firstBytes(fixtures::softAlphaPng(32, 32), 31)), true,
       "TrueColourCutShort"},
      {"bitfield masks cut short", fieldsCut(6), true, "TrueColourCutShort"},
      {"bitfield masks missing", fieldsCut(0), true, "TrueColourCutShort"},
      {"a red mask with a hole", fieldsMasked(0x00f0f000), false, "TrueColourUnreadable"},
      {"a red mask of 0", fieldsMasked(0), false, "TrueColourUnreadable"},
      {"a bitmap of width 0", dibWith(kBiWidth, 0), false, "TrueColourUnreadable"},
      {"a bitmap of height 0", dibWith(kBiHeight, 1), false, "TrueColourUnreadable"},
      // Width 0 at every other depth the fallback reads.
      {"a 1-bit bitmap of width 0", dibOfDepth(1, 0, 0), false, "TrueColourUnreadable"},
      {"a 4-bit bitmap of width 0", dibOfDepth(4, 0, 0), false, "TrueColourUnreadable"},
      {"an 8-bit bitmap of width 0", dibOfDepth(8, 0, 0), false, "TrueColourUnreadable"},
      {"a 16-bit bitmap of width 0", dibOfDepth(16, 0, 0), false, "TrueColourUnreadable"},
      {"a 24-bit bitmap of width 0", dibOfDepth(24, 0, 0), false, "TrueColourUnreadable"},
      {"a 16-bit bitfields bitmap of width 0", dibOfDepth(16, 3, 0), false, "TrueColourUnreadable"},
  };
}

TEST(TrueColourDamagedCandidates, FailAsDamagedAloneAndFallBackToTheNextBeforeAGoodOne) {
  for (const DamagedCase& c : damagedCases()) {
    // Alone.
    {
      const std::vector<uint8_t> file = buildIconFile({c.block});
      RecordingInspection platform;
      BufferSource source(file.data(), file.size());
      const InspectionResult r = inspectFile(source, platform);
      EXPECT_FALSE(r.ok) << c.what;
      EXPECT_EQ(r.result, 0) << c.what;
      ASSERT_EQ(platform.reports.size(), 1u) << c.what << platform.log;
      EXPECT_STREQ(failureRow(platform.reports[0]).name, c.report) << c.what;
      EXPECT_EQ(platform.workTaken, 0) << c.what << ": a block damaged in its header is not decoded";
      EXPECT_EQ(platform.misuse, "") << c.what;
    }
    // Before a good, smaller one (or after it in the file when it ends the file):
    // tried first, and the good one opens.
    const IconEntry good = fixtures::softAlphaEntry(16);
    const std::vector<uint8_t> file = c.endsTheFile ? buildIconFile({good, c.block}) : buildIconFile({c.block, good});
    const uint32_t goodEntry = c.endsTheFile ? 0 : 1;
    BufferSource listed(file.data(), file.size());
    TrueColourCandidates list;
    listTrueColourCandidates(listed, 2, &list);
    ASSERT_EQ(list.count, 2u) << c.what;
    const bool zeroArea = list.items[1].entry != goodEntry;
    EXPECT_EQ(list.items[zeroArea ? 1 : 0].entry, 1 - goodEntry) << c.what;
    EXPECT_NE(list.items[zeroArea ? 1 : 0].damage, ImageStatus::Ok) << c.what;

    RecordingInspection platform;
    BufferSource source(file.data(), file.size());
    const InspectionResult r = inspectFile(source, platform);
    ASSERT_TRUE(r.ok) << c.what << platform.log;
    EXPECT_TRUE(platform.reports.empty()) << c.what;
    EXPECT_EQ(loadU32(&platform.record[info::kPixelOffset]), blockOf(file, goodEntry)) << c.what;
    EXPECT_EQ(loadU32(&platform.record[info::kWidth]), 16u) << c.what;

    // Decoding finds the same image behind the record, not the damaged one.
    BufferSource again(file.data(), file.size());
    fixtures::RecordingDecoding rows;
    EXPECT_EQ(decodeRows(again, platform.record.data(), rows), 1) << c.what;
    EXPECT_TRUE(rows.reports.empty()) << c.what;
    EXPECT_EQ(rows.numbers.size(), 16u) << c.what;
  }
}

TEST(TrueColourDamagedCandidates, BlocksNotNamedAsImagesStayOutAndAPngFileKeepsItsRule) {
  const std::vector<uint8_t> png = fixtures::softAlphaPng(32, 32);
  std::vector<uint8_t> notIhdr = png;
  notIhdr[12] = 'X';
  std::vector<uint8_t> longIhdr = png;
  longIhdr[11] = 14;
  IconEntry topDown = dibWith(kBiHeight, uint32_t(-64));
  IconEntry rle = dibWith(kBiCompression, 1);
  IconEntry tooWide = dibWith(kBiWidth, 1025);
  auto misnamed = [&](size_t at) {
    std::vector<uint8_t> p = png;
    p[at] = 'X';
    return buildIconFile({pngBlock(p)});
  };
  // Entries that say 256 colours: the choice takes the first and finds no
  // 40-byte header, so the file turns to true colour with no candidate. Those
  // that say 32 bits leave nothing chosen, and fail for the depth passed over.
  auto as256 = [](IconEntry e) {
    e.bitCount = 0;
    return e;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* report;
  } cases[] = {
      {"a first chunk other than IHDR", buildIconFile({as256(pngBlock(notIhdr))}), "BitmapHeaderNot40"},
      {"an IHDR of 14 bytes", buildIconFile({as256(pngBlock(longIhdr))}), "BitmapHeaderNot40"},
      {"a PNG 1025 wide", buildIconFile({as256(pngBlock(pngWithHeader(1025, 32, 8, 6)))}), "BitmapHeaderNot40"},
      {"a PNG cut before its width and height", buildIconFile({pngBlock(firstBytes(png, 20))}), "DepthUnsupported"},
      {"a top-down bitmap", buildIconFile({topDown}), "DepthUnsupported"},
      {"a compressed bitmap", buildIconFile({rle}), "DepthUnsupported"},
      {"a bitmap 1025 wide", buildIconFile({tooWide}), "DepthUnsupported"},
      {"a bitmap 1025 tall", buildIconFile({dibWith(kBiHeight, 2 * 1025)}), "DepthUnsupported"},
      {"a bitmap of negative width", buildIconFile({dibWith(kBiWidth, uint32_t(-32))}), "DepthUnsupported"},
      {"a 2-bit bitmap", buildIconFile({dibOfDepth(2, 0, 32)}), "DepthUnsupported"},
      {"a 24-bit bitfields bitmap", buildIconFile({dibOfDepth(24, 3, 32)}), "DepthUnsupported"},
      {"a bitmap header of 12 bytes", buildIconFile({dibWith(kBiSize, 12)}), "DepthUnsupported"},
      {"a PNG 1025 tall", buildIconFile({pngBlock(pngWithHeader(32, 1025, 8, 6))}), "DepthUnsupported"},
      {"a first chunk IXDR", misnamed(13), "DepthUnsupported"},
      {"a first chunk IHXR", misnamed(14), "DepthUnsupported"},
      {"a first chunk IHDX", misnamed(15), "DepthUnsupported"},
      // Under an entry of 256 colours a damaged PNG used to be refused as not a
      // bitmap (step 5); it is a candidate now, and fails as corrupt.
      {"a PNG with a wrong IHDR CRC under an entry of 256 colours",
       [&] {
         std::vector<uint8_t> p = png;
         p[30] ^= 4;
         return buildIconFile({as256(pngBlock(p))});
       }(),
       "TrueColourUnreadable"},
      {"a PNG file whose IHDR's CRC is wrong",
       [&] {
         std::vector<uint8_t> p = png;
         p[29] ^= 1;
         return p;
       }(),
       "HeaderNotIcon"},
      {"a PNG file whose interlace method is 2", pngWithHeader(32, 32, 8, 6, 2), "HeaderNotIcon"},
      {"a PNG file cut inside its IHDR's CRC", firstBytes(png, 31), "HeaderNotIcon"},
  };
  for (const auto& c : cases) {
    RecordingInspection platform;
    BufferSource source(c.file.data(), c.file.size());
    const InspectionResult r = inspectFile(source, platform);
    EXPECT_FALSE(r.ok) << c.what;
    ASSERT_EQ(platform.reports.size(), 1u) << c.what << platform.log;
    EXPECT_STREQ(failureRow(platform.reports[0]).name, c.report) << c.what;
    EXPECT_EQ(platform.workTaken, 0) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Cost

// A w x h RGBA PNG of zero samples (a few kilobytes even at 1024 x 1024) whose
// last row has filter type 5: it inflates whole and fails on that row.
std::vector<uint8_t> pngFailingOnItsLastRow(uint32_t w, uint32_t h) {
  fixtures::PngRecipe recipe = fixtures::pngRecipe(w, h, fixtures::kPngRgbaType, 8);
  recipe.filters = {0};
  std::vector<uint8_t> scanlines = fixtures::pngScanlines(recipe);
  scanlines[size_t(h - 1) * (1 + size_t(w) * 4)] = 5;
  std::vector<uint8_t> p = fixtures::pngSignature();
  for (const std::vector<uint8_t>& chunk :
       {fixtures::pngChunk("IHDR", fixtures::pngHeaderData(w, h, 8, fixtures::kPngRgbaType)),
        fixtures::pngChunk("IDAT", fixtures::zlibCompress(scanlines, 9)), fixtures::pngChunk("IEND", {})})
    p.insert(p.end(), chunk.begin(), chunk.end());
  return p;
}

std::vector<uint8_t> pngOfZeros(uint32_t w, uint32_t h) {
  fixtures::PngRecipe recipe = fixtures::pngRecipe(w, h, fixtures::kPngRgbaType, 8);
  recipe.level = 9;
  return fixtures::writePng(recipe);
}

// n entries, all pointing at the one block written after the directory.
std::vector<uint8_t> entriesToOneBlock(uint32_t n, const std::vector<uint8_t>& block, uint32_t side) {
  std::vector<IconEntry> entries(n);
  for (IconEntry& e : entries) {
    e = fixtures::pngEntry({}, side, side);
    e.imageOffset = uint32_t(kIconDirSize + kDirEntrySize * n);
    e.bytesInRes = uint32_t(block.size());
  }
  entries[0].block = block;
  return buildIconFile(entries);
}

std::vector<uint8_t> blocksOf(const std::vector<std::vector<uint8_t>>& pngs, uint32_t side) {
  std::vector<IconEntry> entries;
  for (const std::vector<uint8_t>& p : pngs) entries.push_back(fixtures::pngEntry(p, side, side));
  return buildIconFile(entries);
}

// How often the source was sent to offset.
uint32_t seeksTo(const std::string& log, uint32_t offset) {
  const std::string mark = " s" + std::to_string(offset) + " ";
  uint32_t n = 0;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) ++n;
  return n;
}

struct CostCase {
  const char* what;
  std::vector<uint8_t> file;
  uint32_t entries;
  uint64_t area;       // of each candidate tried
  int attempts;        // decodes begun
  int opened;          // the entry opened; -1: the file fails
  const char* report;  // when it fails
};

// Seeks to the first block, whatever the entries: the chosen image's header,
// the probe while listing, and the attempt's probe and decode (a PNG's reader
// seeks twice to a block's start).
constexpr uint32_t kBlockVisits = 6;

TEST(TrueColourSearchCost, NoBlockIsTriedTwiceAndTheAttemptsStayInTheBudget) {
  const std::vector<uint8_t> big = pngFailingOnItsLastRow(1024, 1024);
  const std::vector<uint8_t> small = pngFailingOnItsLastRow(16, 16);
  const std::vector<uint8_t> mid = pngFailingOnItsLastRow(64, 64);
  const std::vector<uint8_t> goodSmall = pngOfZeros(16, 16);
  std::vector<std::vector<uint8_t>> bigs(64, big), mids(63, mid), threeBigs(3, big);
  mids.push_back(pngOfZeros(64, 64));
  threeBigs.push_back(pngOfZeros(1024, 1024));
  std::vector<std::vector<uint8_t>> bigThenGood = {big, pngOfZeros(1024, 1024)};
  const CostCase cases[] = {
      {"64 entries to one 1024 x 1024 PNG failing on its last row", entriesToOneBlock(64, big, 0), 64, 1 << 20, 1, -1,
       "TrueColourUnreadable"},
      {"65535 entries to one failing 16 x 16 PNG", entriesToOneBlock(65535, small, 16), 65535, 256, 1, -1,
       "TrueColourUnreadable"},
      {"65535 entries to one good 16 x 16 PNG", entriesToOneBlock(65535, goodSmall, 16), 65535, 256, 1, 0, nullptr},
      {"64 distinct 1024 x 1024 PNGs failing on their last row: two decoded", blocksOf(bigs, 0), 64, 1 << 20, 2, -1,
       "TrueColourUnreadable"},
      {"three failing 1024 x 1024 PNGs before a good one: past the budget", blocksOf(threeBigs, 0), 4, 1 << 20, 2, -1,
       "TrueColourUnreadable"},
      {"a failing 1024 x 1024 PNG and a good one: the budget's last pixel", blocksOf(bigThenGood, 0), 2, 1 << 20, 2, 1,
       nullptr},
      {"63 failing 64 x 64 PNGs and a good one: all in the budget", blocksOf(mids, 64), 64, 64 * 64, 64, 63, nullptr},
  };
  for (const CostCase& c : cases) {
    RecordingSource source(c.file);
    RecordingInspection platform;
    const InspectionResult r = inspectFile(source, platform);
    EXPECT_EQ(platform.workTaken, c.attempts) << c.what;
    EXPECT_LE(uint64_t(platform.workTaken) * c.area, kTrueColourPixelBudget) << c.what;
    EXPECT_LE(seeksTo(source.log, blockOf(c.file, 0)), kBlockVisits) << c.what;
    // The directory twice (the choice's walk and the candidates'), and the
    // blocks at most three times over (the chosen header, the probes, the decodes).
    const uint64_t directory = kIconDirSize + 2ull * kDirEntrySize * c.entries;
    EXPECT_LE(source.bytesRead, directory + 3ull * (c.file.size() - kIconDirSize - kDirEntrySize * c.entries))
        << c.what;
    if (c.opened < 0) {
      EXPECT_FALSE(r.ok) << c.what;
      ASSERT_EQ(platform.reports.size(), 1u) << c.what;
      EXPECT_STREQ(failureRow(platform.reports[0]).name, c.report) << c.what;
      continue;
    }
    ASSERT_TRUE(r.ok) << c.what << platform.reports.size();
    EXPECT_EQ(loadU32(&platform.record[info::kPixelOffset]), blockOf(c.file, uint32_t(c.opened))) << c.what;
    // Decoding's look at the file is bounded the same way.
    RecordingSource again(c.file);
    fixtures::RecordingDecoding rows;
    EXPECT_EQ(decodeRows(again, platform.record.data(), rows), 1) << c.what;
    EXPECT_LE(seeksTo(again.log, blockOf(c.file, 0)), kBlockVisits) << c.what;
    EXPECT_LE(again.bytesRead, directory + 3ull * (c.file.size() - kIconDirSize - kDirEntrySize * c.entries)) << c.what;
  }
}

}  // namespace
}  // namespace vuzazo
