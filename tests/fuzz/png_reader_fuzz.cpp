// The PNG reader over arbitrary bytes: probe, then decode into work memory and a
// picture of exactly the sizes the probe gave (no slack, so a step outside them
// is caught). Where the reader and libspng both accept the bytes, they must agree
// on every pixel. Seeds come from our own PNG writer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/image/png_reader.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/spng_read.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

void writeSeeds(const std::string& dir) {
  using namespace fixtures;
  struct Seed {
    const char* name;
    uint32_t width, height;
    uint8_t type, depth;
    bool interlaced;
  };
  const Seed seeds[] = {
      {"grey1.png", 13, 7, kPngGreyType, 1, false},
      {"grey4-adam7.png", 9, 9, kPngGreyType, 4, true},
      {"grey16.png", 5, 6, kPngGreyType, 16, false},
      {"rgb8-adam7.png", 16, 16, kPngRgbType, 8, true},
      {"rgb16.png", 7, 3, kPngRgbType, 16, false},
      {"palette2.png", 17, 5, kPngPaletteType, 2, false},
      {"palette8-adam7.png", 12, 12, kPngPaletteType, 8, true},
      {"grey-alpha8.png", 6, 6, kPngGreyAlphaType, 8, false},
      {"grey-alpha16-adam7.png", 5, 5, kPngGreyAlphaType, 16, true},
      {"rgba8.png", 32, 32, kPngRgbaType, 8, false},
      {"rgba16-adam7.png", 4, 9, kPngRgbaType, 16, true},
  };
  uint32_t n = 0;
  for (const Seed& s : seeds) {
    PngRecipe r = pngRecipe(s.width, s.height, s.type, s.depth);
    r.interlaced = s.interlaced;
    uint32_t entries = 0;
    if (s.type == kPngPaletteType) {
      entries = 1u << s.depth;
      r.palette = pngTestPalette(entries);
      r.transparency = {0, 128};
    }
    if (s.type == kPngGreyType) r.transparency = {0, 1};
    if (s.type == kPngRgbType) r.transparency = {0, 1, 0, 2, 0, 3};
    fillPngSamples(r, ++n, entries);
    if (n % 3 == 0) r.idatPiece = 40;
    if (n % 4 == 0) r.extraChunks = {{"gAMA", {0, 0, 0xb1, 0x8f}}, {"tEXt", {'k', 0, 'v'}}};
    writeSeed(dir, s.name, writePng(r));
  }
}

// How many tRNS chunks the file holds before its image data. A PNG may have one;
// with several, which one a decoder keeps is its own choice (libspng discards the
// rest once one has been seen, even one it threw away for its CRC), so such files
// are decoded for safety but not compared.
int transparencyChunks(const uint8_t* data, size_t size) {
  int count = 0;
  size_t at = kPngSignatureSize;
  while (at <= size && size - at >= 8) {
    const uint32_t length =
        (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) | data[at + 3];
    const uint8_t* type = data + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0) break;
    if (std::memcmp(type, "tRNS", 4) == 0) ++count;
    if (length > size - at - 8 || size - at - 8 - length < 4) break;
    at += 12 + size_t{length};
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BufferSource source(data, size);
  PngPlan plan;
  if (probePng(source, 0, &plan) != ImageStatus::Ok) return 0;
  const uint32_t w = plan.header.width, h = plan.header.height;
  check(w >= 1 && h >= 1 && w <= kMaxTrueColourSide && h <= kMaxTrueColourSide, "probe passed a bad size");
  // Filtered data (at most 8 bytes a pixel, a filter byte a row of up to 7
  // passes) twice, once inflated and once compressed, with a sixty-fourth more,
  // and the fixed part: room past the image, the span's margin, the decompressor.
  const uint64_t filtered = uint64_t{h} * (uint64_t{w} * 8 + 7 * 2);
  check(plan.workBytes <= filtered * 2 + filtered / 64 + 65535 + 1024 + 16 * 1024, "work memory beyond its bound");

  std::unique_ptr<uint8_t[]> work(new uint8_t[plan.workBytes]);
  std::vector<uint8_t> rgba(size_t{w} * h * kRgbaSize, 0xa5);
  const ImageStatus status = decodePng(source, 0, plan, work.get(), plan.workBytes, {rgba.data(), w, h});
  check(status != ImageStatus::NoMemory && status != ImageStatus::TooLarge, "decode wanted more than the probe said");
  if (status != ImageStatus::Ok || transparencyChunks(data, size) > 1) return 0;

  const fixtures::SpngResult theirs = fixtures::spngDecode(data, size);
  if (theirs.error != 0) return 0;
  check(theirs.width == w && theirs.height == h, "libspng reads another size");
  check(theirs.rgba == rgba, "libspng decodes other pixels");
  return 0;
}
