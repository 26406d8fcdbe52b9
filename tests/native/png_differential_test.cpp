// Our PNG reader against libspng on the same bytes, written by our own writer:
// every colour type and depth, every filter choice, plain and Adam7, with and
// without tRNS. Both must accept and agree pixel for pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/png_read.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/spng_read.h"

namespace vuzazo {
namespace {

using namespace fixtures;

// A tRNS the image can use: a key equal to the first pixel, or falling alphas.
std::vector<uint8_t> transparencyFor(const PngRecipe& r) {
  switch (r.colourType) {
    case kPngGreyType:
      return {static_cast<uint8_t>(r.samples[0] >> 8), static_cast<uint8_t>(r.samples[0])};
    case kPngRgbType: {
      std::vector<uint8_t> t;
      for (int c = 0; c < 3; ++c) {
        t.push_back(static_cast<uint8_t>(r.samples[c] >> 8));
        t.push_back(static_cast<uint8_t>(r.samples[c]));
      }
      return t;
    }
    case kPngPaletteType: {
      std::vector<uint8_t> t;
      for (size_t i = 0; i < r.palette.size() / 3 && i < 100; ++i) t.push_back(static_cast<uint8_t>(255 - i * 5));
      return t;
    }
    default:
      return {};
  }
}

void expectSameAsSpng(const PngRecipe& r, const std::string& what) {
  const std::vector<uint8_t> file = writePng(r);
  const PngReadResult ours = readPngBytes(file);
  const SpngResult theirs = spngDecode(file);
  ASSERT_EQ(ours.status, ImageStatus::Ok) << what;
  ASSERT_EQ(theirs.error, 0) << what << ": " << spng_strerror(theirs.error);
  ASSERT_EQ(ours.rgba.size(), theirs.rgba.size()) << what;
  for (size_t i = 0; i < ours.rgba.size(); ++i)
    ASSERT_EQ(ours.rgba[i], theirs.rgba[i]) << what << ": pixel " << i / 4 << " channel " << i % 4;
}

TEST(PngDifferential, AgreesWithLibspng) {
  // Empty: the writer's own choice per row; then each filter, then a mix.
  const std::vector<std::vector<uint8_t>> filterChoices = {{}, {0}, {1}, {2}, {3}, {4}, {3, 4, 1, 0, 2}};
  const uint32_t sizes[][2] = {{1, 1}, {7, 5}, {16, 16}, {33, 9}};
  uint32_t seed = 1;
  for (const PngFormat& f : kPngFormats)
    for (const auto& filters : filterChoices)
      for (const auto& size : sizes)
        for (bool interlaced : {false, true})
          for (bool withTransparency : {false, true}) {
            PngRecipe r = pngRecipe(size[0], size[1], f.type, f.depth);
            uint32_t entries = 0;
            if (f.type == kPngPaletteType) {
              entries = (1u << f.depth) < 180 ? (1u << f.depth) : 180;
              r.palette = pngTestPalette(entries);
            }
            fillPngSamples(r, ++seed, entries);
            r.interlaced = interlaced;
            r.filters = filters;
            if (withTransparency) {
              r.transparency = transparencyFor(r);
              if (r.transparency.empty()) continue;  // grey with alpha, RGBA: no tRNS
            }
            const std::string what = "type " + std::to_string(f.type) + " depth " + std::to_string(f.depth) + " " +
                                     std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                     (interlaced ? " Adam7" : "") + (withTransparency ? " tRNS" : "") + " filters " +
                                     std::to_string(filters.size() ? filters[0] : -1);
            expectSameAsSpng(r, what);
          }
}

TEST(PngDifferential, AgreesOnLargerImagesInManyIdatChunks) {
  for (const PngFormat& f : kPngFormats) {
    PngRecipe r = pngRecipe(300, 200, f.type, f.depth);
    uint32_t entries = 0;
    if (f.type == kPngPaletteType) {
      entries = 1u << f.depth;
      r.palette = pngTestPalette(entries);
    }
    fillPngSamples(r, f.depth * 10 + f.type, entries);
    r.idatPiece = 4000;
    r.interlaced = f.depth % 2 == 0;
    expectSameAsSpng(r, "300x200 type " + std::to_string(f.type) + " depth " + std::to_string(f.depth));
  }
}

}  // namespace
}  // namespace vuzazo
