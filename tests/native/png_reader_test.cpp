#include "core/image/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/kit/png_read.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/recording_source.h"

namespace vuzazo {
namespace {

using namespace fixtures;
using Bytes = std::vector<uint8_t>;

// What a pixel should decode to, worked out from the recipe alone: grey levels
// scaled by repeating bits, 16-bit samples by their high byte, tRNS keys compared
// at full depth, palette indices beyond PLTE opaque black.
Bytes expectedRgba(const PngRecipe& r) {
  // Samples lie flat, one uint16_t per channel whatever the bit depth, so this count is also the
  // stride from one pixel to the next.
  const uint32_t channels = pngSamplesPerPixel(r.colourType);
  const uint32_t maxValue = r.bitDepth == 16 ? 65535 : (1u << r.bitDepth) - 1;
  auto level = [&](uint16_t v) -> uint8_t {
    // Below 16 bits, 255 is an exact multiple of maxValue, so the division loses nothing and
    // equals repeating the bits: at depth 4 a sample of 9 gives 9 * 255 / 15 = 153, which is 0x99.
    return static_cast<uint8_t>(r.bitDepth == 16 ? v >> 8 : v * 255 / maxValue);
  };
  // tRNS holds each key as two bytes, high byte first, even for shallow images: {0x12, 0x34} is
  // 0x1234. Callers test the size of the transparency before calling, since the lambda indexes
  // without a check.
  auto key = [&](int i) { return static_cast<uint16_t>((r.transparency[i * 2] << 8) | r.transparency[i * 2 + 1]); };
  Bytes out;
  for (size_t p = 0; p < static_cast<size_t>(r.width) * r.height; ++p) {
    const uint16_t* s = &r.samples[p * channels];
    // Starting from opaque black gives a palette index beyond PLTE its result without a branch of
    // its own, and leaves alpha at 255 wherever no transparency applies.
    uint8_t px[4] = {0, 0, 0, 255};
    switch (r.colourType) {
      case kPngGreyType:
        px[0] = px[1] = px[2] = level(s[0]);
        // The raw sample is compared, not the 8-bit level: 0x1234 and 0x1235 both show as 0x12,
        // but only the first equals a key of 0x1234.
        if (r.transparency.size() == 2 && s[0] == key(0)) px[3] = 0;
        break;
      case kPngRgbType:
        for (int c = 0; c < 3; ++c) px[c] = level(s[c]);
        if (r.transparency.size() == 6 && s[0] == key(0) && s[1] == key(1) && s[2] == key(2)) px[3] = 0;
        break;
      case kPngPaletteType:
        if (s[0] < r.palette.size() / 3) std::memcpy(px, &r.palette[s[0] * 3], 3);
        // Alpha is looked up separately from colour because tRNS may be shorter than PLTE; entries
        // past its end keep 255.
        if (s[0] < r.transparency.size()) px[3] = r.transparency[s[0]];
        break;
      case kPngGreyAlphaType:
        px[0] = px[1] = px[2] = level(s[0]);
        px[3] = level(s[1]);
        break;
      case kPngRgbaType:
        for (int c = 0; c < 4; ++c) px[c] = level(s[c]);
        break;
    }
    out.insert(out.end(), px, px + 4);
  }
  return out;
}

// Builds a recipe with filled samples and, for palette images, a palette of 2^depth entries capped
// at 200. At depth 4 that is 16 entries; at depth 8 it is 200, so PLTE is shorter than the range
// an index byte can express.
PngRecipe sampleRecipe(uint32_t w, uint32_t h, uint8_t type, uint8_t depth, uint32_t seed = 1) {
  PngRecipe r = pngRecipe(w, h, type, depth);
  uint32_t entries = 0;
  if (type == kPngPaletteType) {
    entries = (1u << depth) < 200 ? (1u << depth) : 200;
    r.palette = pngTestPalette(entries);
  }
  fillPngSamples(r, seed, entries);
  return r;
}

// Labels a failing case. Filters and seed are left out, so a test that varies the filter adds it
// to the text itself.
std::string describe(const PngRecipe& r) {
  return "type " + std::to_string(r.colourType) + " depth " + std::to_string(r.bitDepth) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height) + (r.interlaced ? " Adam7" : "");
}

// A failed ASSERT returns from this helper alone, so a caller's loop goes on to its next
// combination. The pixels are compared as one vector, and a mismatch reports the label rather than
// the position of the differing byte.
void expectDecodes(const PngRecipe& r, const std::string& what) {
  const PngReadResult got = readPngBytes(writePng(r));
  ASSERT_EQ(got.status, ImageStatus::Ok) << what;
  EXPECT_EQ(got.plan.header.width, r.width) << what;
  EXPECT_EQ(got.plan.header.height, r.height) << what;
  EXPECT_TRUE(got.rgba == expectedRgba(r)) << what;
}

// Sizes that leave Adam7 passes empty (1 x 1, 3 x 2), ragged in bits (odd widths
// at sub-byte depths) and a plain square.
TEST(PngReader, EveryColourTypeAndDepthPlainAndInterlaced) {
  const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {13, 9}, {32, 32}, {1, 17}};
  for (const PngFormat& f : kPngFormats)
    for (const auto& size : sizes)
      for (bool interlaced : {false, true}) {
        // The seed comes from width and depth, for example 13 * 31 + 8 = 411, so the plain and the
        // interlaced run of a case are filled with the same arguments.
        PngRecipe r = sampleRecipe(size[0], size[1], f.type, f.depth, size[0] * 31 + f.depth);
        r.interlaced = interlaced;
        expectDecodes(r, describe(r));
      }
}

// Covers the five filter types of PNG, 0 to 4, at each format. A width of 11 leaves part of the
// last byte unused at sub-byte depths: at 1 bit a row takes 2 bytes with 5 bits spare, at 4 bits 6
// bytes with 4 spare.
TEST(PngReader, EachFilterOnEveryRow) {
  for (const PngFormat& f : kPngFormats)
    for (uint8_t filter = 0; filter <= 4; ++filter)
      for (bool interlaced : {false, true}) {
        PngRecipe r = sampleRecipe(11, 7, f.type, f.depth, filter);
        r.interlaced = interlaced;
        r.filters = {filter};
        expectDecodes(r, describe(r) + " filter " + std::to_string(filter));
      }
}

TEST(PngReader, FiltersChangingFromRowToRow) {
  PngRecipe r = sampleRecipe(20, 20, kPngRgbaType, 8);
  // The list starts with Paeth (4), which refers to the row above; the first row has none, so the
  // reader must take zeros there. The five filter types all occur in the list.
  r.filters = {4, 0, 3, 1, 2, 4, 4, 1};
  expectDecodes(r, "mixed filters");
  // Adam7 filters each pass as an image of its own, so the row above must be forgotten when a pass
  // begins and not carried over from the previous one.
  r.interlaced = true;
  expectDecodes(r, "mixed filters, Adam7");
}

// One 2 x 2 image with its tRNS bytes and the alphas it should decode to. The samples are flat, so
// an RGB case lists 12 values for its 4 pixels.
struct TransparencyCase {
  const char* what;
  uint8_t type, depth;
  // The chunk's raw bytes: two per key sample for grey and RGB, even at 1 bit, and one alpha per
  // entry for a palette.
  Bytes trns;
  std::vector<uint16_t> samples;  // 4 pixels
  Bytes alphas;
};

// Near misses matter as much as matches here. In the 16-bit RGB case the pixel 0x1ff, 0x202, 0x303
// has the same high bytes as the key 0x101, 0x202, 0x303, yet must stay opaque.
const TransparencyCase kTransparency[] = {
    {"grey 8 key", kPngGreyType, 8, {0, 7}, {7, 8, 7, 0}, {0, 255, 0, 255}},
    {"grey 1 key", kPngGreyType, 1, {0, 1}, {1, 0, 0, 1}, {0, 255, 255, 0}},
    {"grey 4 key", kPngGreyType, 4, {0, 9}, {9, 8, 10, 9}, {0, 255, 255, 0}},
    {"grey 16 key compares all 16 bits",
     kPngGreyType,
     16,
     {0x12, 0x34},
     {0x1234, 0x1235, 0x12ff, 0x1234},
     {0, 255, 255, 0}},
    {"rgb 8 key", kPngRgbType, 8, {0, 1, 0, 2, 0, 3}, {1, 2, 3, 1, 2, 4, 3, 2, 1, 1, 2, 3}, {0, 255, 255, 0}},
    {"rgb 16 key compares all 16 bits",
     kPngRgbType,
     16,
     {1, 1, 2, 2, 3, 3},
     {0x101, 0x202, 0x303, 0x101, 0x202, 0x304, 0x1ff, 0x202, 0x303, 0x101, 0x202, 0x303},
     {0, 255, 255, 0}},
    {"palette alphas, shorter than PLTE", kPngPaletteType, 8, {10, 200}, {0, 1, 2, 3}, {10, 200, 255, 255}},
    {"palette 2-bit alphas", kPngPaletteType, 2, {0, 50, 100, 150}, {3, 2, 1, 0}, {150, 100, 50, 0}},
};

TEST(PngReader, TransparencyForGreyRgbAndPalette) {
  for (const auto& c : kTransparency)
    for (bool interlaced : {false, true}) {
      // With Adam7 a 2 x 2 image uses passes 1, 6 and 7: the top left pixel, the top right one,
      // then the bottom row. The key therefore has to work across pass boundaries.
      PngRecipe r = pngRecipe(2, 2, c.type, c.depth);
      r.interlaced = interlaced;
      r.samples = c.samples;
      r.transparency = c.trns;
      if (c.type == kPngPaletteType) r.palette = pngTestPalette(4);
      const PngReadResult got = readPngBytes(writePng(r));
      ASSERT_EQ(got.status, ImageStatus::Ok) << c.what;
      // The alphas are written out by hand in the table, so this check does not lean on
      // expectedRgba; the comparison after it adds the colours.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(got.rgba[i * 4 + 3], c.alphas[i]) << c.what << " pixel " << i;
      EXPECT_TRUE(got.rgba == expectedRgba(r)) << c.what;
    }
}

// tRNS that does not fit its image is passed over: the pixels stay opaque.
TEST(PngReader, TransparencyThatDoesNotFitIsIgnored) {
  struct Case {
    const char* what;
    uint8_t type;
    Bytes trns;
  };
  // The chunks hold nothing but zeros, so applying one by mistake would show as alpha 0. Five
  // alphas for a palette of four drop the chunk as a whole: using just the first four would
  // already make index 0 transparent.
  const Case cases[] = {
      {"grey key of 3 bytes", kPngGreyType, {0, 0, 0}},
      {"rgb key of 2 bytes", kPngRgbType, {0, 0}},
      {"palette alphas beyond PLTE", kPngPaletteType, {0, 0, 0, 0, 0}},
      {"grey with alpha has no tRNS", kPngGreyAlphaType, {0, 0}},
  };
  for (const auto& c : cases) {
    PngRecipe r = pngRecipe(2, 2, c.type, 8);
    if (c.type == kPngPaletteType) r.palette = pngTestPalette(4);
    r.transparency = c.trns;
    // Samples 0 match the keys' zeros; grey with alpha carries its own opaque alpha.
    if (c.type == kPngGreyAlphaType) r.samples = {0, 255, 0, 255, 0, 255, 0, 255};
    const PngReadResult got = readPngBytes(writePng(r));
    ASSERT_EQ(got.status, ImageStatus::Ok) << c.what;
    // Alpha is checked directly because expectedRgba does not model the rejection of an overlong
    // palette tRNS; it would give index 0 the chunk's alpha of 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.rgba[i * 4 + 3], 255) << c.what;
  }
}

TEST(PngReader, PaletteIndexBeyondPlteIsOpaqueBlack) {
  PngRecipe r = pngRecipe(4, 1, kPngPaletteType, 8);
  r.palette = pngTestPalette(2);
  // Both real entries are fully transparent, so the 255 expected for indices 2 and 255 cannot have
  // come from a neighbouring entry's alpha.
  r.transparency = {0, 0};
  r.samples = {1, 2, 255, 0};
  const PngReadResult got = readPngBytes(writePng(r));
  ASSERT_EQ(got.status, ImageStatus::Ok);
  const Bytes want = {r.palette[3], r.palette[4], r.palette[5], 0, 0, 0, 0, 255, 0, 0, 0, 255,
                      r.palette[0], r.palette[1], r.palette[2], 0};
  EXPECT_TRUE(got.rgba == want);
}

TEST(PngReader, SixteenBitSamplesKeepTheirHighByte) {
  PngRecipe r = pngRecipe(1, 1, kPngRgbaType, 16);
  // The first sample tells truncation from rounding: 0x12ff scaled to the nearest 8-bit level
  // would be 0x13, while its high byte is 0x12.
  r.samples = {0x12ff, 0x3480, 0x567f, 0xff00};
  const PngReadResult got = readPngBytes(writePng(r));
  ASSERT_EQ(got.status, ImageStatus::Ok);
  EXPECT_TRUE(got.rgba == (Bytes{0x12, 0x34, 0x56, 0xff}));
}

TEST(PngReader, AncillaryChunksAreSkippedEvenWithABadCrc) {
  PngRecipe r = sampleRecipe(9, 5, kPngRgbType, 8);
  const Bytes want = expectedRgba(r);
  // The lower-case first letter marks a chunk as ancillary, so even the unknown zzZz may be
  // skipped. Its 40000 bytes are more than the reader's 16 KiB input buffer holds, so skipping has
  // to work across refills.
  r.extraChunks = {{"gAMA", {0, 0, 0xb1, 0x8f}}, {"tEXt", {'a', 0, 'b'}}, {"zzZz", Bytes(40000, 7)}};
  Bytes file = writePng(r);
  const PngReadResult plain = readPngBytes(file);
  ASSERT_EQ(plain.status, ImageStatus::Ok);
  EXPECT_TRUE(plain.rgba == want);
  // The tEXt chunk's CRC, made wrong.
  const Bytes text = pngChunk("tEXt", {'a', 0, 'b'});
  // Searching for the whole encoded chunk, length and CRC included, finds it wherever the writer
  // placed it. Its 15 bytes are 4 of length, 4 of type, 3 of data and 4 of CRC, so the byte
  // flipped below is the last of the CRC.
  auto at = std::search(file.begin(), file.end(), text.begin(), text.end());
  ASSERT_NE(at, file.end());
  at[text.size() - 1] ^= 1;
  const PngReadResult bad = readPngBytes(file);
  ASSERT_EQ(bad.status, ImageStatus::Ok);
  EXPECT_TRUE(bad.rgba == want);
}

TEST(PngReader, TransparencyWithABadCrcIsIgnored) {
  PngRecipe r = pngRecipe(2, 1, kPngGreyType, 8);
  r.transparency = {0, 0};
  Bytes file = writePng(r);
  // The zero samples match the zero key, so the undamaged file must give alpha 0. Without this
  // step the 255 expected later could also come from a reader that ignores tRNS altogether.
  ASSERT_EQ(readPngBytes(file).rgba[3], 0);
  const Bytes trns = pngChunk("tRNS", {0, 0});
  auto at = std::search(file.begin(), file.end(), trns.begin(), trns.end());
  // Damaging the CRC costs the image its transparency but not its pixels, because tRNS is
  // ancillary. A bad CRC on PLTE, by contrast, is Corrupt in kFailures.
  at[trns.size() - 1] ^= 0x80;
  const PngReadResult got = readPngBytes(file);
  ASSERT_EQ(got.status, ImageStatus::Ok);
  EXPECT_EQ(got.rgba[3], 255);
}

TEST(PngReader, ImageDataSplitOverManyIdatChunks) {
  // Pieces of 1 split even the two-byte zlib header and the checksum between chunks, while 16384
  // and 16385 sit at and just over the input buffer's size. The filtered image is 90 * (1 + 400) =
  // 36090 bytes, more than two such buffers. Odd pieces also run interlaced.
  for (size_t piece : {1, 2, 7, 100, 16384, 16385}) {
    PngRecipe r = sampleRecipe(100, 90, kPngRgbaType, 8);
    r.level = 0;  // stored blocks: big enough to cross the reader's 16 KiB input buffer
    r.idatPiece = piece;
    r.interlaced = piece % 2 == 1;
    expectDecodes(r, "pieces of " + std::to_string(piece));
  }
}

TEST(PngReader, ReadsAtAnOffsetInsideALargerFile) {
  const PngRecipe r = sampleRecipe(6, 6, kPngPaletteType, 4);
  // The filler is not a PNG signature, so a read that forgot to add the offset would fail at once
  // instead of passing by luck.
  Bytes file(1000, 0xee);
  const Bytes png = writePng(r);
  file.insert(file.end(), png.begin(), png.end());
  const PngReadResult got = readPngBytes(file, 1000);
  ASSERT_EQ(got.status, ImageStatus::Ok);
  EXPECT_TRUE(got.rgba == expectedRgba(r));
}

// The working memory: the filtered image data with 64 KiB of room beyond it, the
// compressed data's span (as large and a sixty-fourth, and 1 KiB), and 16 KiB for
// the decompressor.
size_t pngWorkFor(size_t filtered) { return filtered + 65535 + filtered + filtered / 64 + 1024 + 16 * 1024; }

TEST(PngReader, WorkMemoryIsTheFilteredImageAndAFixedPart) {
  for (const PngFormat& f : kPngFormats)
    for (bool interlaced : {false, true})
      for (uint32_t side : {1u, 5u, 64u, 1024u}) {
        PngRecipe r = pngRecipe(side, side == 1024 ? 3 : side, f.type, f.depth);
        r.interlaced = interlaced;
        if (f.type == kPngPaletteType) r.palette = pngTestPalette(2);
        const PngReadResult got = readPngBytes(writePng(r));
        ASSERT_EQ(got.status, ImageStatus::Ok) << describe(r);
        EXPECT_EQ(got.plan.workBytes, pngWorkFor(pngScanlines(r).size())) << describe(r);
      }
}

TEST(PngReader, LessWorkMemoryThanPlannedOrAnotherPictureSizeIsNoMemory) {
  const PngRecipe r = sampleRecipe(8, 8, kPngRgbaType, 8);
  const Bytes file = writePng(r);
  BufferSource source(file.data(), file.size());
  PngPlan plan;
  ASSERT_EQ(probePng(source, 0, &plan), ImageStatus::Ok);
  std::vector<uint8_t> work(plan.workBytes), rgba(8 * 8 * 4);
  // One byte less than planned must be refused, and so must a picture of 8 x 7 for an 8 x 8 plan.
  // The last call succeeds with the same source, plan and buffers, showing that a refusal does not
  // spoil them.
  EXPECT_EQ(decodePng(source, 0, plan, work.data(), plan.workBytes - 1, {rgba.data(), 8, 8}), ImageStatus::NoMemory);
  EXPECT_EQ(decodePng(source, 0, plan, work.data(), plan.workBytes, {rgba.data(), 8, 7}), ImageStatus::NoMemory);
  EXPECT_EQ(decodePng(source, 0, plan, work.data(), plan.workBytes, {rgba.data(), 8, 8}), ImageStatus::Ok);
}

TEST(PngReader, DecodeRefusesAHeaderThatIsNotThePlans) {
  const Bytes first = writePng(sampleRecipe(8, 8, kPngRgbaType, 8));
  const Bytes second = writePng(sampleRecipe(8, 9, kPngRgbaType, 8));
  BufferSource a(first.data(), first.size()), b(second.data(), second.size());
  PngPlan plan;
  ASSERT_EQ(probePng(a, 0, &plan), ImageStatus::Ok);
  // Work memory is doubled and the output has room for 8 x 9, so neither can be the reason for the
  // refusal. The picture passed below still matches the plan, which leaves the differing header as
  // the cause and Corrupt, not NoMemory, as the answer.
  std::vector<uint8_t> work(plan.workBytes * 2), rgba(8 * 9 * 4);
  EXPECT_EQ(decodePng(b, 0, plan, work.data(), plan.workBytes * 2, {rgba.data(), 8, 8}), ImageStatus::Corrupt);
}

TEST(PngReader, ReadsNothingAfterTheChunkThatEndsTheStream) {
  PngRecipe r = sampleRecipe(30, 30, kPngRgbType, 8);
  r.idatPiece = 500;
  const Bytes file = writePng(r);
  // IEND carries no data, so it takes 12 bytes: 4 of length, 4 of type and 4 of CRC.
  const size_t imageEnd = file.size() - 12;  // IEND follows
  RecordingSource source(file);
  PngPlan plan;
  ASSERT_EQ(probePng(source, 0, &plan), ImageStatus::Ok);
  std::vector<uint8_t> work(plan.workBytes), rgba(30 * 30 * 4);
  ASSERT_EQ(decodePng(source, 0, plan, work.data(), plan.workBytes, {rgba.data(), 30, 30}), ImageStatus::Ok);
  // Equality checks both directions: the last IDAT is read through its CRC, and no byte of IEND is
  // asked for. A reader that filled its buffer ahead would go past this point.
  EXPECT_EQ(source.furthest, imageEnd);
}

TEST(PngReader, ProbeReadsOnlySignatureAndHeader) {
  Bytes file = writePng(sampleRecipe(4, 4, kPngGreyType, 8));
  RecordingSource source(file);
  PngPlan plan;
  ASSERT_EQ(probePng(source, 0, &plan), ImageStatus::Ok);
  // 33 is the 8-byte signature plus the IHDR chunk: 4 of length, 4 of type, 13 of data and 4 of
  // CRC.
  EXPECT_EQ(source.furthest, 33u);
}

// Every prefix that ends before the last IDAT's CRC is Truncated; from there on
// the image is all there.
TEST(PngReader, EveryPrefixOfASmallPngIsTruncated) {
  for (bool interlaced : {false, true}) {
    PngRecipe r = sampleRecipe(5, 4, kPngPaletteType, 2);
    r.interlaced = interlaced;
    // Together with the text chunk and the small IDAT pieces, this makes the cuts fall inside many
    // kinds of chunk, ancillary ones included, where skipping must also notice the end of the
    // file.
    r.transparency = {1, 2};
    r.extraChunks = {{"tEXt", {'k', 0, 'v'}}};
    r.idatPiece = 10;
    const Bytes file = writePng(r);
    const size_t imageEnd = file.size() - 12;
    for (size_t n = 0; n < file.size(); ++n) {
      const PngReadResult got = readPngBytes(file.data(), n);
      // The empty prefix counts as Truncated too. At n == imageEnd the result turns to Ok although
      // IEND is missing, because the image no longer depends on it.
      EXPECT_EQ(got.status, n < imageEnd ? ImageStatus::Truncated : ImageStatus::Ok) << "prefix of " << n;
    }
  }
}

// Hand-made files for the failures: signature, chunks as given.
Bytes assemble(const std::vector<Bytes>& chunks) {
  // Chunks go in exactly as given, with no check of order, number or content, which is what lets
  // the failure cases break those rules.
  Bytes file = pngSignature();
  for (const Bytes& c : chunks) file.insert(file.end(), c.begin(), c.end());
  return file;
}

// The image is 4 rows of one filter byte and 4 samples, 20 bytes before compression. Cases below
// rely on that layout: filter bytes sit at 0, 5, 10 and 15.
Bytes grey4x4Data() { return zlibCompress(pngScanlines(pngRecipe(4, 4, kPngGreyType, 8))); }
Bytes grey4x4Header() { return pngChunk("IHDR", pngHeaderData(4, 4, 8, kPngGreyType)); }
Bytes idat(const Bytes& data) { return pngChunk("IDAT", data); }
Bytes iend() { return pngChunk("IEND", {}); }

// The chunk is taken by value, so the caller's copy stays intact. Flipping a bit in the last byte
// touches the CRC and leaves length, type and data valid.
Bytes withCrcFlipped(Bytes chunk) {
  chunk.back() ^= 1;
  return chunk;
}

// Writes the length it is told, whether or not it agrees with the data, and four zero bytes in
// place of a computed CRC. It serves the cases where the length itself is the fault.
Bytes rawChunk(uint32_t length, const char* type, const Bytes& data) {
  Bytes c = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
             static_cast<uint8_t>(length)};
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  c.insert(c.end(), 4, 0);
  return c;
}

// Varies the header and keeps the 4 x 4 grey image data, whatever size the header claims. Mind the
// argument order: interlace comes before compression and filter, unlike in IHDR itself, so
// header(4, 4, 8, 0, 0, 1) sets compression method 1.
Bytes header(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0, uint8_t compression = 0,
             uint8_t filter = 0) {
  return assemble({pngChunk("IHDR", pngHeaderData(w, h, depth, type, interlace, compression, filter)),
                   idat(grey4x4Data()), iend()});
}

// The change is made before compression, so the zlib checksum and the chunk CRC are computed over
// the altered bytes and stay valid. What the reader objects to is then the row data alone.
Bytes scanlinesWith(const std::function<void(Bytes&)>& change) {
  Bytes s = pngScanlines(pngRecipe(4, 4, kPngGreyType, 8));
  change(s);
  return assemble({grey4x4Header(), idat(zlibCompress(s)), iend()});
}

struct FailureCase {
  const char* what;
  // A function rather than ready bytes, so a file is built when its case runs and not while the
  // table is initialised.
  std::function<Bytes()> file;
  ImageStatus want;
};

// Corrupt means the bytes present break a rule, Truncated that they run out, Unsupported that a
// method or critical chunk is unknown, and TooLarge that a side exceeds 1024. The first entry is
// the control: the other cases are variations on a file that decodes.
const FailureCase kFailures[] = {
    {"the sound file itself",
     [] {
       return assemble({grey4x4Header(), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Ok},
    {"bad signature",
     [] {
       Bytes f = assemble({grey4x4Header(), idat(grey4x4Data()), iend()});
       f[1] = 'Q';
       return f;
     },
     ImageStatus::Corrupt},
    {"nothing but a wrong byte",
     [] {
       // Two bytes are too few for a signature, but the second is already wrong, so the answer is
       // Corrupt and not Truncated.
       return Bytes{0x89, 'X'};
     },
     ImageStatus::Corrupt},
    {"IHDR not first",
     [] {
       return assemble({pngChunk("gAMA", {0, 0, 0, 1}), grey4x4Header(), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"IHDR of 12 bytes",
     [] {
       // The header is shortened before pngChunk wraps it, so the CRC fits the 12 bytes and the
       // length is what gets refused.
       Bytes d = pngHeaderData(4, 4, 8, 0);
       d.pop_back();
       return assemble({pngChunk("IHDR", d), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"IHDR of 14 bytes",
     [] {
       Bytes d = pngHeaderData(4, 4, 8, 0);
       d.push_back(0);
       return assemble({pngChunk("IHDR", d), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"IHDR with a bad CRC",
     [] {
       return assemble({withCrcFlipped(grey4x4Header()), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"width 0", [] { return header(0, 4, 8, 0); }, ImageStatus::Corrupt},
    {"height 0", [] { return header(4, 0, 8, 0); }, ImageStatus::Corrupt},
    {"width 2^31", [] { return header(0x80000000u, 4, 8, 0); }, ImageStatus::Corrupt},
    {"width 1025", [] { return header(1025, 4, 8, 0); }, ImageStatus::TooLarge},
    {"height 1025", [] { return header(4, 1025, 8, 0); }, ImageStatus::TooLarge},
    {"width 30000", [] { return header(30000, 4, 8, 0); }, ImageStatus::TooLarge},
    {"1024 x 1024 is not too large (but its data is short)", [] { return header(1024, 1024, 8, 0); },
     ImageStatus::Corrupt},
    {"grey at 3 bits", [] { return header(4, 4, 3, 0); }, ImageStatus::Corrupt},
    {"grey at 0 bits", [] { return header(4, 4, 0, 0); }, ImageStatus::Corrupt},
    {"rgb at 4 bits", [] { return header(4, 4, 4, 2); }, ImageStatus::Corrupt},
    {"palette at 16 bits", [] { return header(4, 4, 16, 3); }, ImageStatus::Corrupt},
    {"grey with alpha at 1 bit", [] { return header(4, 4, 1, 4); }, ImageStatus::Corrupt},
    {"rgba at 2 bits", [] { return header(4, 4, 2, 6); }, ImageStatus::Corrupt},
    {"colour type 1", [] { return header(4, 4, 8, 1); }, ImageStatus::Corrupt},
    {"colour type 5", [] { return header(4, 4, 8, 5); }, ImageStatus::Corrupt},
    {"colour type 7", [] { return header(4, 4, 8, 7); }, ImageStatus::Corrupt},
    {"compression method 1", [] { return header(4, 4, 8, 0, 0, 1); }, ImageStatus::Unsupported},
    {"filter method 1", [] { return header(4, 4, 8, 0, 0, 0, 1); }, ImageStatus::Unsupported},
    {"interlace method 2", [] { return header(4, 4, 8, 0, 2); }, ImageStatus::Unsupported},
    {"a second IHDR",
     [] {
       return assemble({grey4x4Header(), grey4x4Header(), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"IDAT with a bad CRC",
     [] {
       return assemble({grey4x4Header(), withCrcFlipped(idat(grey4x4Data())), iend()});
     },
     ImageStatus::Corrupt},
    {"PLTE with a bad CRC",
     [] {
       return assemble({pngChunk("IHDR", pngHeaderData(4, 4, 8, 2)), withCrcFlipped(pngChunk("PLTE", {1, 2, 3})),
                        idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"unknown critical chunk",
     [] {
       // An upper-case first letter marks the chunk as critical, so it may not be skipped the way
       // the unknown zzZz is.
       return assemble({grey4x4Header(), pngChunk("ZZZZ", {1}), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Unsupported},
    {"chunk type not letters",
     [] {
       return assemble({grey4x4Header(), pngChunk("tE1t", {1}), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"chunk length over 2^31 - 1",
     [] {
       return assemble({grey4x4Header(), rawChunk(0x80000000u, "tEXt", {}), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"ancillary chunk longer than the file",
     [] {
       // The chunk promises 5000 bytes and just the four zeros of its CRC field follow, so
       // skipping it runs off the end of the file.
       return assemble({grey4x4Header(), rawChunk(5000, "tEXt", {})});
     },
     ImageStatus::Truncated},
    {"zlib header wrong",
     [] {
       Bytes d = grey4x4Data();
       // The low four bits of the first zlib byte name the compression method; 8 is deflate, and
       // 0x79 makes it 9.
       d[0] = 0x79;
       return assemble({grey4x4Header(), idat(d), iend()});
     },
     ImageStatus::Corrupt},
    {"deflate data wrong",
     [] {
       Bytes d = grey4x4Data();
       // This is the first deflate byte after the two of the zlib header. Its low three bits, all
       // set, announce a final block of the reserved type 3.
       d[2] = 0xff;
       return assemble({grey4x4Header(), idat(d), iend()});
     },
     ImageStatus::Corrupt},
    {"Adler-32 wrong",
     [] {
       Bytes d = grey4x4Data();
       // The pixels inflate correctly here, yet a checksum that is present and wrong still fails
       // the image. One that is absent does not, as a later case shows.
       d.back() ^= 1;
       return assemble({grey4x4Header(), idat(d), iend()});
     },
     ImageStatus::Corrupt},
    {"preset dictionary",
     [] {
       // 0x78bb is 31 * 997, so the zlib header's own check passes, and bit 5 of 0xbb asks for a
       // preset dictionary whose id is the next four bytes. The refusal is therefore for the
       // dictionary and not for a malformed header.
       return assemble({grey4x4Header(), idat({0x78, 0xbb, 0, 0, 0, 1}), iend()});
     },
     ImageStatus::Corrupt},
    {"no IDAT before IEND",
     [] {
       return assemble({grey4x4Header(), iend()});
     },
     ImageStatus::Corrupt},
    {"no IDAT and no IEND", [] { return assemble({grey4x4Header()}); }, ImageStatus::Truncated},
    {"empty IDAT",
     [] {
       return assemble({grey4x4Header(), idat({}), iend()});
     },
     ImageStatus::Corrupt},
    {"image data one byte short", [] { return scanlinesWith([](Bytes& s) { s.pop_back(); }); }, ImageStatus::Corrupt},
    // Beyond the image, the rest of the stream is passed over, as libspng does.
    {"image data a byte long", [] { return scanlinesWith([](Bytes& s) { s.push_back(0); }); }, ImageStatus::Ok},
    {"image data a kilobyte long, over two IDATs",
     [] {
       Bytes s = pngScanlines(pngRecipe(4, 4, kPngGreyType, 8));
       s.resize(s.size() + 1000, 9);
       // Level 0 stores the bytes uncompressed, so the image's 20 bytes end at about byte 27,
       // after the zlib and block headers. The cut at 60 thus puts the whole image in the first
       // IDAT and nothing but surplus in the second.
       const Bytes d = zlibCompress(s, 0);
       return assemble(
           {grey4x4Header(), idat(Bytes(d.begin(), d.begin() + 60)), idat(Bytes(d.begin() + 60, d.end())), iend()});
     },
     ImageStatus::Ok},
    {"image whole, stream without its checksum",
     [] {
       Bytes d = grey4x4Data();
       d.resize(d.size() - 4);
       return assemble({grey4x4Header(), idat(d), iend()});
     },
     ImageStatus::Ok},
    {"image whole, checksum in an IDAT whose CRC is wrong",
     [] {
       // The pixels are complete after the first IDAT, but the stream has not ended, so the reader
       // goes on into the second and its CRC counts.
       const Bytes d = grey4x4Data();
       return assemble({grey4x4Header(), idat(Bytes(d.begin(), d.end() - 4)),
                        withCrcFlipped(idat(Bytes(d.end() - 4, d.end()))), iend()});
     },
     ImageStatus::Corrupt},
    {"filter type 5", [] { return scanlinesWith([](Bytes& s) { s[5] = 5; }); }, ImageStatus::Corrupt},
    {"stream cut short by a chunk between IDATs",
     [] {
       // IDAT chunks must follow one another directly. The tEXt chunk ends the image data after 5
       // bytes, and the later IDAT is not joined on.
       const Bytes d = grey4x4Data();
       return assemble({grey4x4Header(), idat(Bytes(d.begin(), d.begin() + 5)), pngChunk("tEXt", {'a'}),
                        idat(Bytes(d.begin() + 5, d.end())), iend()});
     },
     ImageStatus::Corrupt},
    {"palette image without PLTE",
     [] {
       return assemble({pngChunk("IHDR", pngHeaderData(4, 4, 8, 3)), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"PLTE in a grey image",
     [] {
       return assemble({grey4x4Header(), pngChunk("PLTE", {1, 2, 3}), idat(grey4x4Data()), iend()});
     },
     ImageStatus::Corrupt},
    {"PLTE of 0 bytes",
     [] {
       return assemble({pngChunk("IHDR", pngHeaderData(4, 4, 8, 3)), pngChunk("PLTE", {}), idat(grey4x4Data())});
     },
     ImageStatus::Corrupt},
    {"PLTE of 4 bytes",
     [] {
       return assemble(
           {pngChunk("IHDR", pngHeaderData(4, 4, 8, 3)), pngChunk("PLTE", {1, 2, 3, 4}), idat(grey4x4Data())});
     },
     ImageStatus::Corrupt},
    {"PLTE of 257 entries",
     [] {
       // 771 is 257 * 3, a whole number of entries, so the limit of 256 is what fails here and not
       // the division by three.
       return assemble(
           {pngChunk("IHDR", pngHeaderData(4, 4, 8, 3)), pngChunk("PLTE", Bytes(771, 1)), idat(grey4x4Data())});
     },
     ImageStatus::Corrupt},
    {"two PLTEs",
     [] {
       return assemble({pngChunk("IHDR", pngHeaderData(4, 4, 8, 3)), pngChunk("PLTE", {1, 2, 3}),
                        pngChunk("PLTE", {1, 2, 3}), idat(grey4x4Data())});
     },
     ImageStatus::Corrupt},
    {"a suggested PLTE in an RGB image is fine",
     [] {
       // For RGB the palette is a mere suggestion and does not affect the pixels. This file has no
       // IEND either, which is accepted once the image is complete.
       return assemble({pngChunk("IHDR", pngHeaderData(4, 1, 8, 2)), pngChunk("PLTE", {1, 2, 3}),
                        idat(zlibCompress(pngScanlines(pngRecipe(4, 1, 2, 8))))});
     },
     ImageStatus::Ok},
};

TEST(PngReader, EachFailureHasItsOutcome) {
  for (const auto& c : kFailures) EXPECT_EQ(readPngBytes(c.file()).status, c.want) << c.what;
}

// IHDR says 1024 x 1024 RGBA, the stream inflates to 64 MiB: the reader fills
// the buffer the probe sized and passes over the rest.
TEST(PngReader, DecompressionBombStaysInTheWorkMemoryTheProbeAsked) {
  const Bytes zeros(64u << 20, 0);
  const Bytes file =
      assemble({pngChunk("IHDR", pngHeaderData(1024, 1024, 8, kPngRgbaType)), idat(zlibCompress(zeros, 9)), iend()});
  ASSERT_LT(file.size(), 100000u);
  const PngReadResult got = readPngBytes(file);  // work exactly plan.workBytes: ASan sees any step beyond
  EXPECT_EQ(got.probe, ImageStatus::Ok);
  EXPECT_EQ(got.plan.workBytes, pngWorkFor(1024u * (1 + 4096)));
  ASSERT_EQ(got.status, ImageStatus::Ok);
  EXPECT_EQ(std::count(got.rgba.begin(), got.rgba.end(), 0), static_cast<long>(got.rgba.size()));
}

}  // namespace
}  // namespace vuzazo
