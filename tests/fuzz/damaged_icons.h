// Icon files damaged in one place, for the fuzzers that walk whole files: each
// stops inspection, the true-colour search or decoding at another of its checks
// (a cut header or directory, a block past the end, a bitmap header of another
// size or depth, a block of another kind than its entry says, PNG and bitmap
// blocks whose probe fails, blocks listed twice, more candidates than the list
// keeps, a table, rows or mask cut short), and three turns of the choice of image.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/kit/true_colour_icons.h"

namespace fuzz {

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> damagedIconSeeds() {
  using namespace fixtures;
  using Bytes = std::vector<uint8_t>;
  constexpr size_t kFirstOffset = 6 + 12;  // the first entry's image offset
  const Bytes sixteen = buildIcon({makeImage(8, 8, 16)});
  const Bytes three = buildIcon({makeImage(8, 8, 16), makeImage(16, 16, 0), makeImage(4, 4, 2)});

  IconImage header12 = makeImage(8, 8, 16);
  header12.biSize = 12;
  IconImage depth5 = makeImage(8, 8, 16);
  depth5.biBitCount = 5;
  IconImage clrUsed300 = makeImage(6, 6, 0);
  clrUsed300.biClrUsed = 300;
  // No white and transparent pixels, cut inside the rows: the scan for an
  // unused entry cannot read them, and decoding finds the mask short.
  IconImage noWhite = makeImage(16, 16, 0);
  for (size_t i = 0; i < noWhite.mask.size(); i += 3) noWhite.mask[i] = 1;

  // Blocks of another kind than their entries say: a 24-bit bitmap and a PNG
  // under 16-colour entries.
  IconEntry rgb24As16 = maskedRgb24Entry(8);
  rgb24As16.colorCount = 16, rgb24As16.bitCount = 4;
  IconEntry pngAs16 = pngIconEntry(8);
  pngAs16.colorCount = 16, pngAs16.bitCount = 4;

  // PNG blocks whose probe fails: a bad header CRC (a damaged candidate), a
  // width past the largest read (no candidate, listed under two entries), a
  // first chunk other than IHDR; and one cut inside its image data.
  const Bytes sig = pngSignature();
  auto pngBlock = [&](const Bytes& headerChunk) {
    Bytes b = sig;
    b.insert(b.end(), headerChunk.begin(), headerChunk.end());
    const Bytes end = pngChunk("IEND", {});
    b.insert(b.end(), end.begin(), end.end());
    return b;
  };
  Bytes badCrcHeader = pngChunk("IHDR", pngHeaderData(8, 8, 8, kPngRgbaType));
  badCrcHeader.back() ^= 1;
  const Bytes tooWide = pngBlock(pngChunk("IHDR", pngHeaderData(2000, 8, 8, kPngRgbaType)));
  IconEntry tooWideEntry = pngEntry(tooWide, 0, 8);
  IconEntry tooWideAgain = tooWideEntry;
  tooWideAgain.imageOffset = 6 + 16 * 3;
  IconEntry pngCut = pngIconEntry(16);
  pngCut.block.resize(pngCut.block.size() - 30);

  // Bitmap blocks whose probe fails but whose header names a depth read here:
  // masks that are no channel (a damaged candidate), and a width past the
  // largest read (none).
  DibImage badMasks = makeDib(8, 8, DibKind::Fields32);
  badMasks.fieldMasks = {0xff0000, 0x0f0f, 0xff};
  DibImage tooWideDib = makeDib(4, 4, DibKind::Rgb32Alpha);
  tooWideDib.biWidth = 3000;
  DibImage cutDib = makeDib(12, 12, DibKind::Rgb32NoAlpha);

  // A damaged candidate and one whose image data fails its CRC, both larger
  // than one that opens: decoding walks past both to find the block opened.
  IconEntry badData = pngIconEntry(10);
  for (size_t i = 8; i + 8 < badData.block.size(); ++i)
    if (badData.block[i] == 'I' && badData.block[i + 1] == 'D' && badData.block[i + 2] == 'A') {
      badData.block[i + 8] ^= 0x40;
      break;
    }

  // Equal sizes: a 256-colour entry whose block is 24 bits (so the search
  // runs), then two 16-colour bitmaps of that size; true colour ranks first,
  // then the earlier entry.
  IconEntry rgb24As256 = maskedRgb24Entry(16);
  rgb24As256.colorCount = 0, rgb24As256.bitCount = 8;

  // More true-colour blocks than the list keeps: the last, larger, still enters.
  std::vector<IconEntry> many;
  for (int i = 0; i < 66; ++i) many.push_back(entryFor(makeDib(1, 1, DibKind::Rgb24)));
  many.push_back(entryFor(makeDib(2, 2, DibKind::Rgb24)));

  // Blocks that only a true-colour entry points at, each failing its probe at
  // another of the fields that say whether it is a candidate at all. PNG: a
  // first chunk of IHDR's length with one letter of its type wrong (no
  // candidate), a height past the largest read (none). With no candidate among
  // them, the file is refused as holding no image read.
  auto trueColourEntry = [](Bytes block) {
    IconEntry e;
    e.width = 8, e.height = 8, e.planes = 1, e.bitCount = 32;
    e.block = std::move(block);
    return e;
  };
  std::vector<IconEntry> misnamedPngs;
  for (const char* type : {"xHDR", "IxDR", "IHxR", "IHDx"})
    misnamedPngs.push_back(trueColourEntry(pngBlock(pngChunk(type, pngHeaderData(8, 8, 8, kPngRgbaType)))));
  misnamedPngs.push_back(trueColourEntry(pngBlock(pngChunk("IHDR", pngHeaderData(8, 2000, 8, kPngRgbaType)))));
  // Bitmap headers: of width 0 at each depth the fallback reads (damaged
  // candidates, all tried and failing), of depths it does not read, of
  // negative width or height, taller than the largest read, of another size
  // with all 40 bytes there; then one cut inside its 40 bytes at the file's end
  // and one past the end.
  auto bitmapHeader = [](uint32_t size, int32_t width, int32_t height, uint16_t bits, uint32_t compression) {
    Bytes h(40, 0);
    h = poke(h, 0, size, 4);
    h = poke(h, 4, uint32_t(width), 4);
    h = poke(h, 8, uint32_t(height), 4);
    h = poke(h, 12, 1, 2);
    h = poke(h, 14, bits, 2);
    return poke(h, 16, compression, 4);
  };
  std::vector<IconEntry> damagedBitmaps;
  for (uint16_t bits : {1, 4, 8, 16, 24}) damagedBitmaps.push_back(trueColourEntry(bitmapHeader(40, 0, 8, bits, 0)));
  damagedBitmaps.push_back(trueColourEntry(bitmapHeader(40, 0, 8, 16, 3)));
  damagedBitmaps.push_back(trueColourEntry(bitmapHeader(40, 4, 8, 24, 3)));
  damagedBitmaps.push_back(trueColourEntry(bitmapHeader(40, 4, 8, 2, 0)));
  damagedBitmaps.push_back(trueColourEntry(bitmapHeader(40, -4, 8, 32, 0)));
  damagedBitmaps.push_back(trueColourEntry(bitmapHeader(40, 4, -8, 32, 0)));
  damagedBitmaps.push_back(trueColourEntry(bitmapHeader(40, 4, 4000, 32, 0)));
  damagedBitmaps.push_back(trueColourEntry(bitmapHeader(12, 4, 8, 32, 0)));
  IconEntry pastEnd = trueColourEntry({});
  pastEnd.imageOffset = 100000;
  damagedBitmaps.push_back(pastEnd);
  damagedBitmaps.push_back(trueColourEntry(cut(bitmapHeader(40, 4, 8, 32, 0), 30)));

  // 33 headers of 256 x 256 32-bit bitmaps, one after another, no rows: each
  // probes whole and fails when decoded, and the 33rd is past the pixels the
  // search may decode.
  std::vector<IconEntry> large;
  for (int i = 0; i < 33; ++i) {
    IconEntry e = trueColourEntry(bitmapHeader(40, 256, 512, 32, 0));
    e.width = e.height = 0;
    large.push_back(e);
  }

  const Bytes cutBlock = [&] {
    Bytes b = buildIconFile({entryFor(cutDib)});
    return cutBy(b, 200);
  }();
  const Bytes tableCut = cut(buildIcon({makeImage(8, 8, 0)}), 22 + 40 + 100);
  return {
      {"header-cut.ico", cut(sixteen, 4)},
      {"type-2.ico", poke(sixteen, 2, 2, 2)},
      {"directory-cut.ico", cut(three, 6 + 16 + 8)},
      {"block-past-end.ico", poke(sixteen, kFirstOffset, 100000, 4)},
      {"bitmap-header-12.ico", buildIcon({header12})},
      {"depth-5.ico", buildIcon({depth5})},
      {"clr-used-300.ico", buildIcon({clrUsed300})},
      {"no-white-rows-cut.ico", cutBy(buildIcon({noWhite}), 200)},
      {"mask-cut.ico", cutBy(sixteen, 4)},
      {"table-cut.ico", tableCut},
      {"16-colour-entry-24-bit-block.ico", buildIconFile({rgb24As16})},
      {"16-colour-entry-png-block.ico", buildIconFile({pngAs16})},
      {"png-header-crc-wrong.ico", buildIconFile({pngEntry(pngBlock(badCrcHeader), 8, 8)})},
      {"png-too-wide-twice.ico", buildIconFile({tooWideEntry, tooWideAgain, softAlphaEntry(8)})},
      {"png-first-chunk-not-header.ico",
       buildIconFile({pngEntry(pngBlock(pngChunk("gAMA", {0, 0, 0xb1, 0x8f})), 8, 8), softAlphaEntry(4)})},
      {"png-cut.ico", buildIconFile({pngCut})},
      {"damaged-and-bad-data-before-good.ico",
       buildIconFile({pngEntry(pngBlock(badCrcHeader), 8, 8), badData, softAlphaEntry(4)})},
      {"bitmap-masks-no-channel.ico", buildIconFile({entryFor(badMasks)})},
      {"bitmap-too-wide.ico", buildIconFile({entryFor(tooWideDib), softAlphaEntry(4)})},
      {"bitmap-cut.ico", cutBlock},
      {"same-block-twice.ico", [&] {
         IconEntry a = softAlphaEntry(8);
         IconEntry b = a;
         b.imageOffset = 6 + 16 * 2;
         return buildIconFile({a, b});
       }()},
      {"equal-sizes.ico",
       buildIconFile({rgb24As256, entryFor(makeImage(16, 16, 16)), entryFor(makeImage(16, 16, 16))})},
      {"67-true-colour-blocks.ico", buildIconFile(many)},
      {"33-large-blocks-without-rows.ico", buildIconFile(large)},
      {"png-blocks-misnamed.ico", buildIconFile(misnamedPngs)},
      {"bitmap-blocks-damaged.ico", buildIconFile(damagedBitmaps)},
      // A PNG file whose header says a size past the largest read.
      {"png-file-too-wide.ico", pngBlock(pngChunk("IHDR", pngHeaderData(2000, 8, 8, kPngRgbaType)))},
      // The choice: a wider entry that is no taller, an 8-colour one after 256.
      {"wider-not-taller.ico", buildIcon({makeImage(8, 8, 16), makeImage(16, 8, 16)})},
      {"eight-after-256.ico", buildIcon({makeImage(8, 8, 0), makeImage(16, 16, 8)})},
      {"eight-after-16.ico", buildIcon({makeImage(8, 8, 16), makeImage(16, 16, 8)})},
      // An entry of height 0 over a block of 8 rows: the choice and the
      // chooser's indexed drawing pass it over, and the block opens by its own
      // header, the true-colour way.
      {"entry-height-0.ico", poke(sixteen, 6 + 1, 0, 1)},
  };
}

}  // namespace fuzz
