// The reduction to 256 colours over arbitrary pixels. The first byte chooses how
// the rest becomes a picture: as RGBA pixels themselves, or as indices into a
// small table of colours that the following bytes give (so that pictures near
// 256 colours, and with white, are common), and whether the picture may be
// large enough for the 5-bit cells and the top-up (for some of the inputs that
// ask). The working memory is filled with junk first. Checked: the count of distinct colours, an
// exact result at 256 colours or fewer, every index inside the palette, pixels
// at an entry of least distance (every pixel of a small picture, a sample of a
// large one, by brute force), and one white entry exactly when some pixel is
// white; and too little working memory refused without a write.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/image/colour_reduction.h"
#include "core/image/over_white.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/top_up_picture.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

// Enough pixels for every path (the exact split, the 5-bit split, the fill):
// more than 4096 colours take more than 4096 pixels. Only inputs whose first
// byte asks for it are that large; the others stop at kSmallPixels, where the
// reduction and its checks take a fraction of the time: room for more than 256
// colours, so for the exact split, and not many more (its cost grows with them).
constexpr uint8_t kLargePicture = 0x80;
constexpr size_t kMaxPixels = 6000;
constexpr size_t kSmallPixels = 320;
// A large picture costs ten or more small ones, and mutations of a large input
// are nearly all large again: left alone, large pictures took most runs and
// nearly all the time.
// Of the inputs asking for one, one in kLargeOneIn is made large, chosen by a
// hash of all its bytes, so that every change to an input draws afresh (and an
// input always takes the same way); the others stop at kSmallPixels too.
constexpr uint32_t kLargeOneIn = 16;
// Pixels checked against every entry; a larger picture has a spread sample.
constexpr uint32_t kBruteForcePixels = 256;

bool largePicture(const uint8_t* data, size_t size) {
  if (size == 0 || !(data[0] & kLargePicture)) return false;
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return (h >> 24) % kLargeOneIn == 0;
}

// A seed asking for a large picture gets a last byte that makes it one of those
// made large; the byte lies past the last whole pixel, so the picture is as built.
void endAsLarge(std::vector<uint8_t>& s) {
  s.push_back(0);
  while (!largePicture(s.data(), s.size())) {
    check(s.back() != 255, "no last byte makes the seed large");
    ++s.back();
  }
}

// The picture the input gives, in a block of exactly its size. Returns its pixels.
uint32_t pictureFrom(const uint8_t* data, size_t size, fuzz::ExactBlock& block, uint8_t** rgba) {
  *rgba = block.take(0);
  if (size == 0) return 0;
  const uint8_t mode = (data[0] & ~kLargePicture) % 3;
  const size_t maxPixels = largePicture(data, size) ? kMaxPixels : kSmallPixels;
  ++data;
  --size;
  size_t pixels = 0;
  if (mode == 0) {  // the bytes are the pixels
    pixels = std::min(size / 4, maxPixels);
    *rgba = block.take(pixels * 4);
    if (pixels) std::memcpy(*rgba, data, pixels * 4);
  } else {  // a table of up to 300 colours, then one or two bytes an index
    if (size < 2) return 0;
    const size_t colours = 1 + (data[0] | (data[1] & 1) << 8) % 300;
    data += 2;
    size -= 2;
    const size_t tableBytes = std::min(size, colours * 3);
    uint8_t table[300 * 3];
    std::memset(table, 255, sizeof table);  // colours past the bytes are white
    std::memcpy(table, data, tableBytes);
    data += tableBytes;
    size -= tableBytes;
    const size_t step = mode == 1 ? 1 : 2;
    pixels = std::min(size / step, maxPixels);
    uint8_t* p = *rgba = block.take(pixels * 4);
    for (size_t i = 0; i < pixels * step; i += step, p += 4) {
      const size_t c = (step == 1 ? data[i] : (data[i] | data[i + 1] << 8)) % colours;
      p[0] = table[c * 3], p[1] = table[c * 3 + 1], p[2] = table[c * 3 + 2], p[3] = uint8_t(i);
    }
  }
  // The fourth byte is ignored; here it carries junk for half the inputs, and
  // for the other half the picture is laid over white first.
  if (pixels && ((*rgba)[3] & 1)) layOverWhite({*rgba, static_cast<uint32_t>(pixels), 1});
  return static_cast<uint32_t>(pixels);
}

uint32_t distance(const uint8_t* a, const uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// The palette's entries as columns, those past its size far from every colour:
// the least distance of a pixel to any entry is then one pass over all 256.
// Unsigned: a difference wraps, and its square is the true square all the same
// (every difference is below 2^16), with no overflow for the sanitizer to test.
struct PaletteColumns {
  uint32_t r[kReducedPaletteSize], g[kReducedPaletteSize], b[kReducedPaletteSize];
};

PaletteColumns columnsOf(const ReducedPalette& palette) {
  PaletteColumns c;
  for (uint32_t e = 0; e < kReducedPaletteSize; ++e) {
    const bool used = e < palette.size;
    c.r[e] = used ? palette.rgb[e][0] : 4096;
    c.g[e] = used ? palette.rgb[e][1] : 4096;
    c.b[e] = used ? palette.rgb[e][2] : 4096;
  }
  return c;
}

// Only reads the columns it is handed, each entry of each in turn: checking
// its loads would double the time of the whole check.
__attribute__((no_sanitize("address"))) uint32_t leastDistance(const PaletteColumns& c, const uint8_t* px) {
  const uint32_t r = px[0], g = px[1], b = px[2];
  uint32_t least = 0xffffffff;
  for (uint32_t e = 0; e < kReducedPaletteSize; ++e) {
    const uint32_t dr = r - c.r[e], dg = g - c.g[e], db = b - c.b[e];
    const uint32_t d = dr * dr + dg * dg + db * db;
    least = d < least ? d : least;
  }
  return least;
}

void writeSeeds(const std::string& dir) {
  std::vector<uint8_t> s;
  s.push_back(kLargePicture);  // a gradient of 64 x 64 pixels
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) s.insert(s.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(x + y), 255});
  endAsLarge(s);
  writeSeed(dir, "gradient.bin", s);
  for (uint32_t colours : {256u, 257u, 300u}) {
    s.assign({1, uint8_t((colours - 1) & 0xff), uint8_t((colours - 1) >> 8)});
    for (uint32_t c = 0; c < colours - 1; ++c) s.insert(s.end(), {uint8_t(c), uint8_t(c * 7), uint8_t(c * 13)});
    for (uint32_t i = 0; i < 2000; ++i) s.push_back(uint8_t(i * 31));  // the last colour, past the bytes, is white
    writeSeed(dir, "table-" + std::to_string(colours) + ".bin", s);
  }
  s.assign({2, 0x2b, 0x01});  // 300 near-white colours, indexed with two bytes
  for (uint32_t c = 0; c < 300; ++c)
    s.insert(s.end(), {uint8_t(255 - c % 4), uint8_t(255 - c % 3), uint8_t(250 + c % 6)});
  for (uint32_t i = 0; i < 3000; ++i) s.insert(s.end(), {uint8_t(i * 7), uint8_t(i >> 6)});
  writeSeed(dir, "near-white.bin", s);
  // 253 colours far from white, full red and yellow (entries that are white
  // in their first channels only), and two a step from white on either side,
  // each once but the first, three times in a row (an odd count of pixels,
  // neighbours of one colour mapped once): the near-whites share an entry,
  // whose mean rounds to white in a picture without white.
  s.assign({2, 0x00, 0x01});
  for (uint32_t c = 0; c < 253; ++c)
    s.insert(s.end(), {uint8_t(c % 8 * 32), uint8_t(c / 8 % 8 * 32), uint8_t(c / 64 * 64)});
  s.insert(s.end(), {255, 0, 0, 255, 255, 0, 255, 255, 254, 254, 255, 255});
  s.insert(s.end(), {0, 0, 0, 0});
  for (uint32_t c = 0; c < 257; ++c) s.insert(s.end(), {uint8_t(c), uint8_t(c >> 8)});
  writeSeed(dir, "two-near-whites.bin", s);
  // More colours than the exact split takes in fewer cells than entries: the top-up.
  s.assign({kLargePicture});
  const std::vector<uint8_t> topUp = fuzz::topUpPicture();
  s.insert(s.end(), topUp.begin(), topUp.end());
  endAsLarge(s);
  writeSeed(dir, "top-up-gradient.bin", s);
  // The same with white pixels after it: white is an entry of its own from the
  // split on, nearest only to itself, which the top-up and the refinement leave.
  s.pop_back();
  for (int i = 0; i < 8; ++i) s.insert(s.end(), {255, 255, 255, 255});
  endAsLarge(s);
  writeSeed(dir, "top-up-gradient-and-white.bin", s);
  // 17 colours in each of 256 five-bit cells far apart: the split gives each
  // cell an entry at its mean, and the refinement, finding every cell nearest
  // its own, stops after one pass.
  s.assign({kLargePicture});
  for (uint32_t cell = 0; cell < 256; ++cell)
    for (uint32_t i = 0; i < 17; ++i)
      s.insert(s.end(), {uint8_t((cell % 8 * 4) << 3 | i % 8), uint8_t((cell / 8 % 8 * 4) << 3 | i / 8 % 8),
                         uint8_t((cell / 64 * 8) << 3 | i / 16), 255});
  endAsLarge(s);
  writeSeed(dir, "256-cells.bin", s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

// The blocks every run takes again: the picture, the working memories, the indices.
struct Blocks {
  fuzz::ExactBlock picture, work, otherWork, indices, mapped;
  std::vector<uint32_t> seen;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Blocks blocks;
  uint8_t* rgba = nullptr;
  const uint32_t pixels = pictureFrom(data, size, blocks.picture, &rgba);
  const uint32_t need = reductionWorkBytes(pixels);
  check(need > 0, "no working memory size for a small picture");
  uint8_t* work = blocks.work.take(need);
  std::memset(work, size ? data[size - 1] : 0, need);
  uint8_t* indices = blocks.indices.take(pixels);
  std::memset(indices, 0xee, pixels);
  ReducedPalette palette;
  ReductionResult result;
  result.distinctColours = 12345;
  check(!reduceColours(rgba, pixels, work, need - 1, &palette, indices, &result), "too little working memory accepted");
  check(result.distinctColours == 12345, "a refused reduction wrote its result");
  check(reduceColours(rgba, pixels, work, need, &palette, indices, &result), "enough working memory refused");

  std::vector<uint32_t>& seen = blocks.seen;
  seen.resize(pixels);
  bool anyWhite = false;
  for (uint32_t p = 0; p < pixels; ++p) {
    const uint8_t* px = &rgba[p * 4];
    seen[p] = uint32_t{px[0]} << 16 | px[1] << 8 | px[2];
    anyWhite |= px[0] == 255 && px[1] == 255 && px[2] == 255;
  }
  std::sort(seen.begin(), seen.end());
  const size_t distinct = size_t(std::unique(seen.begin(), seen.end()) - seen.begin());
  check(result.distinctColours == distinct, "distinct colours miscounted");
  check(result.exact == (distinct <= kReducedPaletteSize), "exact when it cannot be, or not when it can");
  check(palette.size == (distinct < kReducedPaletteSize ? distinct : kReducedPaletteSize), "palette size");
  // The sample of a large picture starts where the input's last byte says, so
  // that over many inputs every part of a picture is seen.
  const uint32_t stride = pixels <= kBruteForcePixels ? 1 : (pixels + kBruteForcePixels - 1) / kBruteForcePixels;
  const uint32_t first = stride > 1 ? (size ? data[size - 1] : 0) % stride : 0;
  const PaletteColumns columns = columnsOf(palette);
  for (uint32_t p = 0; p < pixels; ++p) {
    const uint8_t* px = &rgba[p * 4];
    check(indices[p] < palette.size, "an index outside the palette");
    const uint32_t mine = distance(px, palette.rgb[indices[p]]);
    if (result.exact) {
      check(mine == 0, "an exact result changed a pixel");
      continue;
    }
    if (p % stride != first) continue;
    check(leastDistance(columns, px) >= mine, "a nearer entry exists");
  }
  uint32_t whites = 0;
  for (uint32_t e = 0; e < palette.size; ++e)
    if (palette.rgb[e][0] + palette.rgb[e][1] + palette.rgb[e][2] == 765) {
      ++whites;
      check(e == result.whiteIndex, "white not at whiteIndex");
    }
  check(whites == (anyWhite ? 1u : 0u), "white entries not one exactly when a pixel is white");
  check(result.hasWhite == anyWhite, "hasWhite");
  check(anyWhite || result.whiteIndex == 0, "whiteIndex without white");

  // Decoding maps the picture to this palette, all 256 entries, instead of
  // reducing it again; inspection asks for the palette alone. Both must agree.
  uint8_t* mapped = blocks.mapped.take(pixels);
  std::memset(mapped, 0xee, pixels);
  uint8_t* otherWork = blocks.otherWork.take(need);
  std::memset(otherWork, static_cast<uint8_t>(~work[0]), need);
  check(mapToPalette(rgba, pixels, palette.rgb, kReducedPaletteSize, otherWork, need, mapped), "mapping refused");
  check(pixels == 0 || std::memcmp(mapped, indices, pixels) == 0,
        "mapping to the palette differs from the reduction's indices");
  // The palette alone is a second reduction of the same cost: made for one
  // input in four, by a byte of its own: the middle one, but where the bytes
  // are the pixels, of the bytes up to the last whole pixel, so that a large
  // seed's last byte does not move it.
  const size_t judged = size && (data[0] & ~kLargePicture) % 3 == 0 ? size - (size - 1) % 4 : size;
  if (judged < 2 || data[judged / 2] % 4 != 0) return 0;
  ReducedPalette alone;
  ReductionResult aloneResult;
  check(reduceColours(rgba, pixels, otherWork, need, &alone, nullptr, &aloneResult), "the palette alone refused");
  check(std::memcmp(&alone, &palette, sizeof alone) == 0, "the palette alone differs");
  check(aloneResult.whiteIndex == result.whiteIndex && aloneResult.distinctColours == result.distinctColours,
        "the palette alone's result differs");
  return 0;
}
