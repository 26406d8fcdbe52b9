// The row conversion skips clear mask words and paints set ones whole; these
// tests hold it to a plain pixel-by-pixel reading of the conversion rules over
// random rows and masks of every width, so any shortcut that changes a row shows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/interface/image_file_info.h"
#include "core/ico/row_convert.h"

namespace vuzazo {
namespace {

bool referenceBit(const std::vector<uint8_t>& mask, uint32_t x) {
  return x / 8 < mask.size() && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
}

// The conversion rules, one pixel at a time, written out of place.
std::vector<uint8_t> referenceConvert(const DecodeLayout& l, const std::vector<uint8_t>& stored,
                                      const std::vector<uint8_t>& mask, uint8_t white) {
  std::vector<uint8_t> row(l.rowArea);
  for (uint32_t i = 0; i < l.colourRow; ++i) row[l.unpackArea + i] = stored[i];
  switch (l.kind) {
    case RowKind::Indexed256:
      for (uint32_t x = 0; x < l.colourRow; ++x)
        if (referenceBit(mask, x)) row[x] = white;
      break;
    case RowKind::Indexed16:
      for (uint32_t x = 0; x < 2 * l.colourRow; ++x) {
        const uint8_t packed = stored[x / 2];
        row[x] = x % 2 ? packed & 0x0f : packed >> 4;
        if (referenceBit(mask, x)) row[x] = white;
      }
      break;
    case RowKind::BlackWhite:
      for (uint32_t j = 0; j < l.colourRow && j < mask.size(); ++j) row[j] = stored[j] | mask[j];
      break;
  }
  return row;
}

// Masks of the kinds that matter to a word-at-a-time reader: all clear, all set,
// sparse, dense, even noise, and runs of clear and set bits of random lengths that
// start and end anywhere inside a word.
enum class Pattern { Clear, Set, Sparse, Dense, Noise, Runs };
const Pattern kPatterns[] = {Pattern::Clear, Pattern::Set,   Pattern::Sparse,
                             Pattern::Dense, Pattern::Noise, Pattern::Runs};
const char* patternName(Pattern p) {
  const char* names[] = {"clear", "set", "sparse", "dense", "noise", "runs"};
  return names[static_cast<int>(p)];
}

std::vector<uint8_t> makeMask(Pattern p, uint32_t bytes, std::mt19937& random) {
  std::vector<uint8_t> mask(bytes, 0);
  bool set = false;
  uint32_t runLeft = 0;
  for (uint32_t x = 0; x < bytes * 8; ++x) {
    bool bit = false;
    switch (p) {
      case Pattern::Clear:
        break;
      case Pattern::Set:
        bit = true;
        break;
      case Pattern::Sparse:
        bit = random() % 32 == 0;
        break;
      case Pattern::Dense:
        bit = random() % 32 != 0;
        break;
      case Pattern::Noise:
        bit = random() & 1;
        break;
      case Pattern::Runs:
        if (runLeft == 0) {
          set = !set;
          runLeft = 1 + random() % 80;
        }
        --runLeft;
        bit = set;
        break;
    }
    if (bit) mask[x / 8] = static_cast<uint8_t>(mask[x / 8] | (0x80 >> (x % 8)));
  }
  return mask;
}

TEST(RowConvertReference, EveryDepthWidthAndMaskMatchesThePixelByPixelRules) {
  std::mt19937 random(20240601);
  const int32_t dataTypes[] = {info::DT_INDEXED256, info::DT_INDEXED16, info::DT_BLACKWHITE};
  constexpr uint8_t kSentinel = 0xA5;
  for (int32_t dataType : dataTypes)
    for (uint32_t w = 1; w <= 300; ++w)
      for (Pattern p : kPatterns) {
        DecodeLayout l;
        ASSERT_TRUE(planDecode(dataType, w, 1, &l));
        std::vector<uint8_t> stored(l.colourRow);
        for (uint8_t& b : stored) b = static_cast<uint8_t>(random());
        const std::vector<uint8_t> mask = makeMask(p, l.maskRow, random);
        const uint8_t white = static_cast<uint8_t>(random());
        // The decoder's block: row area, then whatever follows (here sentinels).
        std::vector<uint8_t> block(l.rowArea + 8, kSentinel);
        for (uint32_t i = 0; i < l.colourRow; ++i) block[l.unpackArea + i] = stored[i];
        convertToHostRow(l, block.data(), mask.data(), white);

        const std::vector<uint8_t> want = referenceConvert(l, stored, mask, white);
        const std::string what =
            "data type " + std::to_string(dataType) + ", width " + std::to_string(w) + ", " + patternName(p) + " mask";
        for (uint32_t i = 0; i < l.rowArea; ++i) ASSERT_EQ(block[i], want[i]) << what << ", byte " << i;
        for (uint32_t i = l.rowArea; i < block.size(); ++i) ASSERT_EQ(block[i], kSentinel) << what << ", past row";
      }
}

TEST(RowConvertReference, PaintingHonoursAnyCountAndAShortMaskRow) {
  // Counts that end anywhere inside a word, and mask rows shorter than the count
  // needs: pixels whose bit lies past the mask row stay as they were, and nothing
  // past the count is touched.
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    const uint32_t count = random() % 300;
    const uint32_t maskBytes = random() % 45;
    const Pattern p = kPatterns[random() % 6];
    const std::vector<uint8_t> mask = makeMask(p, maskBytes, random);
    std::vector<uint8_t> row(count + 40);
    for (uint8_t& b : row) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> want = row;
    const uint8_t white = static_cast<uint8_t>(random());
    for (uint32_t x = 0; x < count; ++x)
      if (referenceBit(mask, x)) want[x] = white;
    paintTransparent(row.data(), count, mask.data(), maskBytes, white);
    ASSERT_EQ(row, want) << "count " << count << ", mask bytes " << maskBytes << ", " << patternName(p);
  }
}

TEST(RowConvertReference, UnpackingInPlaceMatchesUnpackingIntoAFreshRow) {
  std::mt19937 random(11);
  for (uint32_t s = 0; s <= 130; ++s) {
    std::vector<uint8_t> area(2 * s + 4, 0x3C);
    std::vector<uint8_t> want(2 * s);
    for (uint32_t j = 0; j < s; ++j) {
      const uint8_t b = static_cast<uint8_t>(random());
      area[s + j] = b;
      want[2 * j] = b >> 4;
      want[2 * j + 1] = b & 0x0f;
    }
    unpackNibbles(area.data(), s);
    for (uint32_t i = 0; i < 2 * s; ++i) ASSERT_EQ(area[i], want[i]) << "s " << s << ", byte " << i;
    for (uint32_t i = 2 * s; i < area.size(); ++i) ASSERT_EQ(area[i], 0x3C) << "s " << s << ", past the row";
  }
}

}  // namespace
}  // namespace vuzazo
