// The structure-aware mutator of the test kit: what it writes back is an icon
// whose untouched parts still hold (valid CRCs, an image data stream that
// inflates), each field it names is changed where that field lies, and every
// mutant can be made again from its input and seed.
#include "tests/kit/icon_structure.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/kit/true_colour_icons.h"

namespace fixtures {
namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

bool crcHolds(const std::vector<uint8_t>& b, const PngChunkPlace& c) {
  const uint32_t crc = uint32_t(crc32(0, b.data() + c.at + 4, uInt(c.length + 4)));
  return crc == be32(b, c.at + 8 + c.length);
}

// The image data of one PNG image: its IDAT chunks' bytes in order.
std::vector<uint8_t> imageData(const std::vector<uint8_t>& b, const ImagePlace& image) {
  std::vector<uint8_t> stream;
  for (const PngChunkPlace& c : image.chunks)
    if (c.type == "IDAT") stream.insert(stream.end(), b.begin() + c.at + 8, b.begin() + c.at + 8 + c.length);
  return stream;
}

bool single(const MutatedIcon& m) { return !m.recipe.empty() && m.recipe.find("; ") == std::string::npos; }
bool has(const std::string& recipe, const char* what) { return recipe.find(what) != std::string::npos; }

// An indexed bitmap, a PNG, and a second PNG after it.
std::vector<uint8_t> mixedIcon() {
  return buildIconFile({entryFor(masked(makeImage(32, 32, 16), 5)), pngIconEntry(14), pngIconEntry(20, 2)});
}

TEST(IconStructure, RewrittenImageDataKeepsValidCrcsAndInflates) {
  std::vector<std::vector<uint8_t>> bases = structureBaseFiles();
  bases.push_back(mixedIcon());
  int rewrites = 0, changedPixels = 0;
  for (size_t f = 0; f < bases.size(); ++f) {
    const std::vector<uint8_t>& base = bases[f];
    const IconLayout before = parseIconLayout(base);
    for (uint64_t seed = 0; seed < 120; ++seed) {
      const MutatedIcon m = mutateStructure(base, seed * 7919 + f);
      ASSERT_FALSE(m.recipe.empty()) << "base " << f;
      if (!single(m)) continue;
      const IconLayout after = parseIconLayout(m.bytes);
      // Nothing but a CRC made wrong on purpose may leave a chunk failing its CRC.
      if (!has(m.recipe, "CRC wrong") && !has(m.recipe, " length 0x"))
        for (const ImagePlace& image : after.images)
          for (const PngChunkPlace& c : image.chunks) ASSERT_TRUE(crcHolds(m.bytes, c)) << m.recipe << ", " << c.type;
      const bool rewrite = has(m.recipe, "scanline") || has(m.recipe, "inflated");
      if (!rewrite) continue;
      ++rewrites;
      ASSERT_EQ(after.images.size(), before.images.size()) << m.recipe;
      for (size_t i = 0; i < after.images.size(); ++i) {
        if (!after.images[i].png) continue;
        // The image the recipe names inflates to its end; the others are the base's.
        std::vector<uint8_t> raw, was;
        ASSERT_TRUE(inflateZlib(imageData(m.bytes, after.images[i]), &raw)) << m.recipe;
        ASSERT_TRUE(inflateZlib(imageData(base, before.images[i]), &was));
        changedPixels += raw != was;
        if (!has(m.recipe, ("of image " + std::to_string(after.images[i].entry)).c_str())) EXPECT_EQ(raw, was);
      }
    }
  }
  EXPECT_GT(rewrites, int(bases.size()) * 10);
  // A byte written with the value it had changes nothing; most rewrites change the data.
  EXPECT_GT(changedPixels, rewrites * 3 / 4);
}

TEST(IconStructure, AGrownOrShrunkBlockMovesTheBlocksAfterIt) {
  const std::vector<uint8_t> base = mixedIcon();
  const IconLayout before = parseIconLayout(base);
  ASSERT_EQ(before.images.size(), 3u);
  int moved = 0;
  for (uint64_t seed = 0; seed < 2000; ++seed) {
    const MutatedIcon m = mutateStructure(base, seed);
    if (!single(m) || !has(m.recipe, "of image 1") || m.bytes.size() == base.size()) continue;
    if (has(m.recipe, "dwBytesInRes") || has(m.recipe, "dwImageOffset")) continue;
    ++moved;
    const int64_t delta = int64_t(m.bytes.size()) - int64_t(base.size());
    EXPECT_EQ(le(m.bytes, 6 + 16 + 8, 4), le(base, 6 + 16 + 8, 4) + delta) << m.recipe;
    EXPECT_EQ(le(m.bytes, 6 + 32 + 12, 4), le(base, 6 + 32 + 12, 4) + delta) << m.recipe;
    EXPECT_EQ(le(m.bytes, 6 + 12, 4), le(base, 6 + 12, 4)) << m.recipe;  // the block before stays
    const IconLayout after = parseIconLayout(m.bytes);
    ASSERT_TRUE(after.images[2].png) << m.recipe;
    EXPECT_EQ(after.images[2].chunks.size(), before.images[2].chunks.size()) << m.recipe;
    EXPECT_TRUE(std::equal(base.begin() + before.images[2].offset, base.end(), m.bytes.begin() + after.images[2].offset,
                           m.bytes.end()))
        << m.recipe;
  }
  EXPECT_GT(moved, 50);
}

TEST(IconStructure, MutantsAreMadeAgainFromInputAndSeed) {
  const std::vector<uint8_t> base = mixedIcon();
  std::set<std::vector<uint8_t>> distinct;
  for (uint64_t seed = 0; seed < 400; ++seed) {
    const MutatedIcon a = mutateStructure(base, seed), b = mutateStructure(base, seed);
    EXPECT_EQ(a.bytes, b.bytes) << a.recipe;
    EXPECT_EQ(a.recipe, b.recipe);
    const MutatedIcon c = mutateIconStructured(base, 99, seed), d = mutateIconStructured(base, 99, seed);
    EXPECT_EQ(c.bytes, d.bytes) << c.recipe;
    EXPECT_EQ(c.recipe, d.recipe);
    distinct.insert(a.bytes);
  }
  EXPECT_GT(distinct.size(), 300u);
  // The runs' mix takes the plain mutator's variant part of the time.
  int plain = 0;
  for (uint64_t i = 0; i < 500; ++i) plain += mutateIconStructured(base, 7, i).recipe == mutateIcon(base, 7, i).recipe;
  EXPECT_GT(plain, 50);
  EXPECT_LT(plain, 200);
}

// Each field a recipe names is changed, to the value named, and nothing else is.
struct Field {
  const char* prefix;  // the recipe up to the value
  bool bitmapField;    // at the bitmap header of image 0; else in entry 0
  size_t at;
  int width;
};

TEST(IconStructure, FieldMutationsLandWhereTheyShould) {
  const std::vector<uint8_t> base = mixedIcon();
  const size_t image0 = le(base, 6 + 12, 4);
  const Field fields[] = {{"biWidth of image 0 ", true, 4, 4},        {"biHeight of image 0 ", true, 8, 4},
                          {"biBitCount of image 0 ", true, 14, 2},    {"biCompression of image 0 ", true, 16, 4},
                          {"biClrUsed of image 0 ", true, 32, 4},     {"bWidth of entry 0 ", false, 0, 1},
                          {"bColorCount of entry 0 ", false, 2, 1},   {"dwBytesInRes of entry 0 ", false, 8, 4},
                          {"dwImageOffset of entry 0 ", false, 12, 4}};
  for (const Field& f : fields) {
    const size_t at = f.bitmapField ? image0 + f.at : 6 + f.at;
    std::set<uint32_t> values;
    for (uint64_t seed = 0; seed < 20000 && values.size() < 4; ++seed) {
      const MutatedIcon m = mutateStructure(base, seed);
      if (!single(m) || m.recipe.rfind(f.prefix, 0) != 0) continue;
      const uint32_t value = uint32_t(std::strtoul(m.recipe.c_str() + std::string(f.prefix).size(), nullptr, 16));
      ASSERT_EQ(m.bytes.size(), base.size()) << m.recipe;
      EXPECT_EQ(le(m.bytes, at, f.width), value) << m.recipe;
      for (size_t k = 0; k < base.size(); ++k)
        if (k < at || k >= at + f.width) ASSERT_EQ(m.bytes[k], base[k]) << m.recipe << " changed byte " << k;
      values.insert(value);
    }
    EXPECT_GE(values.size(), 2u) << f.prefix;
  }

  // IHDR's width of image 1, with the chunk's CRC made again.
  const IconLayout layout = parseIconLayout(base);
  const PngChunkPlace ihdr = layout.images[1].chunks[0];
  ASSERT_EQ(ihdr.type, "IHDR");
  int seen = 0;
  for (uint64_t seed = 0; seed < 20000 && seen < 4; ++seed) {
    const MutatedIcon m = mutateStructure(base, seed);
    const std::string prefix = "IHDR width ";
    if (!single(m) || m.recipe.rfind(prefix, 0) != 0 || !has(m.recipe, "of image 1")) continue;
    ++seen;
    const uint32_t value = uint32_t(std::strtoul(m.recipe.c_str() + prefix.size(), nullptr, 16));
    ASSERT_EQ(m.bytes.size(), base.size());
    EXPECT_EQ(be32(m.bytes, ihdr.at + 8), value) << m.recipe;
    EXPECT_TRUE(crcHolds(m.bytes, ihdr)) << m.recipe;
    for (size_t k = 0; k < base.size(); ++k)
      if (k < ihdr.at + 8 || k >= ihdr.at + 8 + 13 + 4 || (k >= ihdr.at + 12 && k < ihdr.at + 8 + 13))
        ASSERT_EQ(m.bytes[k], base[k]) << m.recipe << " changed byte " << k;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace fixtures
