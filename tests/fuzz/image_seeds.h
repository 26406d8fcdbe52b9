// Seeds that reach what real icons reach, shared by the fuzzers that walk whole
// files: a true-colour image of more colours than the reduction splits exactly
// (so its refinement and its nearest-colour mapping run), a 16-bit bitmap, a
// palette PNG with tRNS and a 16-bit grey one, a 256 x 256 16-colour bitmap and
// a 256 x 200 256-colour one whose directory widths read 0, and a PNG file named
// as an icon. Each stays under the fuzzers' longest input.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/kit/icon_builder.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/kit/true_colour_icons.h"

namespace fuzz {

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> imageSeeds() {
  using namespace fixtures;
  // 80 x 80 pixels, every one its own colour: 6400 colours.
  PngRecipe many = pngRecipe(80, 80, kPngRgbType, 8);
  for (uint32_t i = 0; i < 80 * 80; ++i) {
    many.samples[3 * i] = static_cast<uint16_t>(i % 80 * 3);
    many.samples[3 * i + 1] = static_cast<uint16_t>(i / 80 * 3);
    many.samples[3 * i + 2] = static_cast<uint16_t>((i * 7) % 256);
  }
  DibImage rgb555 = makeDib(12, 9, DibKind::Rgb555);
  rgb555.mask = checkerMask(12, 9);
  PngRecipe palette = pngRecipe(20, 20, kPngPaletteType, 4);
  fillPngSamples(palette, 3, 12);
  palette.palette = pngTestPalette(12);
  palette.transparency = {0, 128, 255, 40};
  PngRecipe grey = pngRecipe(18, 14, kPngGreyType, 16);
  fillPngSamples(grey, 5);
  IconImage sixteen = makeImage(256, 256, 16);
  for (size_t i = 0; i < sixteen.mask.size(); i += 5) sixteen.mask[i] = 1;
  IconImage wide = makeImage(256, 200, 0);
  for (size_t i = 0; i < wide.mask.size(); i += 3) wide.mask[i] = 1;
  return {
      {"png-6400-colours.ico", buildIconFile({pngEntry(writePng(many), 80, 80)})},
      {"rgb555-masked.ico", buildIconFile({entryFor(rgb555)})},
      {"png-palette-trns.ico", buildIconFile({pngEntry(writePng(palette), 20, 20)})},
      {"png-grey16.ico", buildIconFile({pngEntry(writePng(grey), 18, 14)})},
      {"indexed16-256x256.ico", buildIcon({sixteen})},
      {"indexed256-256x200-width-0.ico", buildIcon({wide})},
      {"png-file.ico", softAlphaPng(24, 24)},
  };
}

}  // namespace fuzz
