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

using Bytes = std::vector<uint8_t>;

Bytes joined(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Images whose tRNS key some pixels match, wholly or in their first samples only,
// at the depths and with the first-row filters the other seeds leave out.
void writeKeyedSeeds(const std::string& dir) {
  using namespace fixtures;
  struct Keyed {
    const char* name;
    uint8_t type, depth;
    bool interlaced;
    std::vector<uint8_t> filters;
    std::vector<uint16_t> key;
  };
  const Keyed seeds[] = {
      {"grey8-key-paeth.png", kPngGreyType, 8, false, {4}, {90}},
      {"grey2-no-key-up.png", kPngGreyType, 2, false, {2}, {}},
      {"grey16-key.png", kPngGreyType, 16, false, {}, {0x1234}},
      {"rgb8-key.png", kPngRgbType, 8, false, {}, {10, 20, 30}},
      {"rgb16-key.png", kPngRgbType, 16, false, {}, {0x0102, 0x0304, 0x0506}},
      {"grey8-no-key.png", kPngGreyType, 8, false, {}, {}},
      {"palette1.png", kPngPaletteType, 1, false, {}, {}},
      {"palette4.png", kPngPaletteType, 4, false, {}, {}},
      {"rgba8-adam7.png", kPngRgbaType, 8, true, {}, {}},
  };
  for (const Keyed& k : seeds) {
    PngRecipe r = pngRecipe(6, 5, k.type, k.depth);
    r.interlaced = k.interlaced;
    r.filters = k.filters;
    fillPngSamples(r, 7, 2);
    if (k.type == kPngPaletteType) r.palette = pngTestPalette(2);
    const uint32_t channels = pngSamplesPerPixel(k.type);
    // Pixel j matches the key in its first j samples and misses it in the next.
    for (size_t c = 0; c < k.key.size(); ++c) {
      for (size_t j = 0; j <= k.key.size(); ++j) r.samples[j * channels + c] = uint16_t(k.key[c] + (c == j));
      const uint16_t v = k.key[c];
      r.transparency.push_back(uint8_t(v >> 8));
      r.transparency.push_back(uint8_t(v));
    }
    writeSeed(dir, k.name, writePng(r));
  }
}

// Files damaged in one place, each stopping the reader at another of its checks:
// the signature and header, the chunks before the image data, and the image
// data's chunks and zlib stream. All are 4 x 3 RGB but where a case says.
void writeDamagedSeeds(const std::string& dir) {
  using namespace fixtures;
  PngRecipe rgb = pngRecipe(4, 3, kPngRgbType, 8);
  fillPngSamples(rgb, 3);
  const Bytes scanlines = pngScanlines(rgb);
  const Bytes stream = zlibCompress(scanlines);
  const Bytes sig = pngSignature();
  const Bytes ihdr = pngChunk("IHDR", pngHeaderData(4, 3, 8, kPngRgbType));
  const Bytes iend = pngChunk("IEND", {});
  const Bytes idat = pngChunk("IDAT", stream);
  auto withHeader = [&](const Bytes& headerData) { return joined({sig, pngChunk("IHDR", headerData), idat, iend}); };
  auto withChunks = [&](const std::vector<Bytes>& chunks) {
    Bytes file = joined({sig, ihdr});
    for (const Bytes& c : chunks) file.insert(file.end(), c.begin(), c.end());
    return file;
  };
  // The image data cut into IDAT chunks of these lengths (the last takes the rest).
  auto split = [](const Bytes& data, const std::vector<size_t>& lengths) {
    std::vector<Bytes> chunks;
    size_t at = 0;
    for (size_t n : lengths) {
      chunks.push_back(pngChunk("IDAT", Bytes(data.begin() + at, data.begin() + at + n)));
      at += n;
    }
    chunks.push_back(pngChunk("IDAT", Bytes(data.begin() + at, data.end())));
    return chunks;
  };
  auto joinedWith = [](std::vector<Bytes> chunks, const Bytes& last) {
    chunks.push_back(last);
    return chunks;
  };
  auto badCrc = [](Bytes chunk) {
    chunk.back() ^= 1;
    return chunk;
  };
  auto streamOf = [](Bytes data) { return zlibCompress(data); };
  auto withZlibHeader = [&](uint8_t cmf, uint8_t flg) {
    Bytes s = stream;
    s[0] = cmf, s[1] = flg;
    return withChunks({pngChunk("IDAT", s), iend});
  };
  // A chunk header by hand: any length, any type.
  auto rawHeader = [](uint32_t length, const char* type) {
    Bytes h = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    h.insert(h.end(), type, type + 4);
    return h;
  };
  Bytes badFilter = scanlines;
  badFilter[0] = 5;
  Bytes longer = scanlines;
  longer.resize(longer.size() + 10);
  Bytes farLonger = scanlines;
  farLonger.resize(farLonger.size() + 70000);
  const Bytes noChecksum(stream.begin(), stream.end() - 4);
  Bytes wrongChecksum = stream;
  wrongChecksum.back() ^= 1;
  // The stream, then padding in the same chunk past the room kept for it.
  Bytes padded = stream;
  padded.resize(20000);
  const Bytes paddedChunk = pngChunk("IDAT", padded);
  // Garbage after a good zlib header: the stream breaks where the span ends.
  Bytes brokenPadded = {0x78, 0x9c};
  brokenPadded.resize(20000, 0xff);
  // A stored stream, long enough to be cut into chunks that shrink, then grow,
  // then shrink again once the data has doubled.
  PngRecipe stored = pngRecipe(16, 16, kPngRgbType, 8);
  fillPngSamples(stored, 5);
  const Bytes storedStream = zlibCompress(pngScanlines(stored), 0);
  const Bytes grey = pngHeaderData(4, 3, 8, kPngGreyType);
  const Bytes greyAlpha = pngHeaderData(4, 3, 8, kPngGreyAlphaType);
  const Bytes palette = pngHeaderData(4, 3, 8, kPngPaletteType);
  const Bytes rgba = pngHeaderData(4, 3, 8, kPngRgbaType);
  const Bytes plte = pngChunk("PLTE", pngTestPalette(4));
  const std::pair<const char*, Bytes> cases[] = {
      {"signature-wrong.png", joined({{137, 80, 78, 72, 13, 10, 26, 10}, ihdr, idat, iend})},
      {"signature-cut.png", Bytes(sig.begin(), sig.begin() + 5)},
      {"header-cut.png", joined({sig, Bytes(ihdr.begin(), ihdr.begin() + 4)})},
      {"header-data-cut.png", joined({sig, Bytes(ihdr.begin(), ihdr.begin() + 14)})},
      {"first-chunk-not-header.png", joined({sig, pngChunk("gAMA", {0, 0, 0xb1, 0x8f}), ihdr, idat, iend})},
      {"header-12-bytes.png", joined({sig, pngChunk("IHDR", Bytes(12, 1)), idat, iend})},
      {"header-crc-cut.png", joined({sig, Bytes(ihdr.begin(), ihdr.end() - 2)})},
      {"header-crc-wrong.png", joined({sig, badCrc(ihdr), idat, iend})},
      {"width-0.png", withHeader(pngHeaderData(0, 3, 8, kPngRgbType))},
      {"height-0.png", withHeader(pngHeaderData(4, 0, 8, kPngRgbType))},
      {"width-2^31.png", withHeader(pngHeaderData(0x80000000u, 3, 8, kPngRgbType))},
      {"height-2^31.png", withHeader(pngHeaderData(4, 0x80000000u, 8, kPngRgbType))},
      {"width-1025.png", withHeader(pngHeaderData(1025, 3, 8, kPngRgbType))},
      {"height-1025.png", withHeader(pngHeaderData(4, 1025, 8, kPngRgbType))},
      {"grey-depth-3.png", withHeader(pngHeaderData(4, 3, 3, kPngGreyType))},
      {"palette-depth-16.png", withHeader(pngHeaderData(4, 3, 16, kPngPaletteType))},
      {"rgb-depth-4.png", withHeader(pngHeaderData(4, 3, 4, kPngRgbType))},
      {"colour-type-1.png", withHeader(pngHeaderData(4, 3, 8, 1))},
      {"compression-1.png", withHeader(pngHeaderData(4, 3, 8, kPngRgbType, 0, 1))},
      {"filter-method-1.png", withHeader(pngHeaderData(4, 3, 8, kPngRgbType, 0, 0, 1))},
      {"interlace-2.png", withHeader(pngHeaderData(4, 3, 8, kPngRgbType, 2))},
      // The chunks before the image data.
      {"ends-after-header.png", joined({sig, ihdr})},
      {"chunk-length-2^31.png", withChunks({rawHeader(0x80000000u, "tEXt")})},
      {"chunk-type-digit.png", withChunks({pngChunk("tE1t", {1}), idat, iend})},
      {"chunk-type-underscore.png", withChunks({pngChunk("tE_t", {1}), idat, iend})},
      {"chunk-type-brace.png", withChunks({pngChunk("tE{t", {1}), idat, iend})},
      {"ancillary-runs-past-end.png", withChunks({rawHeader(500, "tEXt"), {1, 2, 3}})},
      {"palette-without-plte.png", withHeader(palette)},
      {"second-header.png", withChunks({ihdr, idat, iend})},
      {"end-before-data.png", withChunks({iend, idat})},
      {"unknown-critical.png", withChunks({pngChunk("CRIT", {1}), idat, iend})},
      {"plte-in-grey.png", joined({sig, pngChunk("IHDR", grey), plte, idat, iend})},
      {"plte-in-grey-alpha.png", joined({sig, pngChunk("IHDR", greyAlpha), plte, idat, iend})},
      {"plte-twice.png", joined({sig, pngChunk("IHDR", palette), plte, plte, idat, iend})},
      {"plte-empty.png", withChunks({pngChunk("PLTE", {}), idat, iend})},
      {"plte-4-bytes.png", withChunks({pngChunk("PLTE", {1, 2, 3, 4}), idat, iend})},
      {"plte-257-entries.png", withChunks({pngChunk("PLTE", pngTestPalette(257)), idat, iend})},
      {"plte-crc-wrong.png", withChunks({badCrc(plte), idat, iend})},
      {"plte-in-rgb.png", withChunks({plte, idat, iend})},
      {"trns-twice.png", withChunks({pngChunk("tRNS", {0, 1, 0, 2, 0, 3}), pngChunk("tRNS", {0, 4, 0, 5, 0, 6}), idat, iend})},
      {"trns-before-plte.png", joined({sig, pngChunk("IHDR", palette), pngChunk("tRNS", {0}), plte, idat, iend})},
      {"trns-longer-than-plte.png", joined({sig, pngChunk("IHDR", palette), plte, pngChunk("tRNS", {1, 2, 3, 4, 5}), idat, iend})},
      {"trns-rgb-2-bytes.png", withChunks({pngChunk("tRNS", {0, 1}), idat, iend})},
      {"trns-in-rgba.png", joined({sig, pngChunk("IHDR", rgba), pngChunk("tRNS", {0, 1, 0, 2, 0, 3}), idat, iend})},
      {"trns-crc-wrong.png", withChunks({badCrc(pngChunk("tRNS", {0, 1, 0, 2, 0, 3})), idat, iend})},
      {"trns-cut.png", withChunks({Bytes{0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 1}})},
      // The image data.
      {"filter-5.png", withChunks({pngChunk("IDAT", streamOf(badFilter)), iend})},
      {"idat-cut.png", withChunks({Bytes(idat.begin(), idat.begin() + 20)})},
      {"idat-crc-wrong.png", withChunks({badCrc(idat), iend})},
      {"idat-past-its-room.png", withChunks({paddedChunk, iend})},
      {"idat-past-its-room-cut.png", withChunks({Bytes(paddedChunk.begin(), paddedChunk.begin() + 18000)})},
      {"idat-broken-past-its-room-then-more.png", withChunks({pngChunk("IDAT", brokenPadded), idat, iend})},
      {"idat-shrink-grow-shrink.png",
       joined({sig, pngChunk("IHDR", pngHeaderData(16, 16, 8, kPngRgbType)),
               joined(joinedWith(split(storedStream, {12, 8, 6, 5, 300, 200}), iend))})},
      {"idat-1-byte-first.png", withChunks(joinedWith(split(stream, {1}), iend))},
      {"idat-0-bytes-between.png", withChunks(joinedWith(split(stream, {10, 0}), iend))},
      {"idat-checksum-apart.png", withChunks(joinedWith(split(stream, {stream.size() - 4}), iend))},
      {"idat-shorter-and-shorter.png", withChunks(joinedWith(split(stream, {12, 8, 6, 5, 4, 3, 2}), iend))},
      {"idat-then-cut.png", withChunks({pngChunk("IDAT", Bytes(stream.begin(), stream.begin() + 10))})},
      {"idat-broken-then-end.png", withChunks({pngChunk("IDAT", Bytes(stream.begin(), stream.begin() + 10)), iend})},
      {"idat-cut-in-second.png", withChunks({split(stream, {10})[0], Bytes(idat.begin(), idat.begin() + 20)})},
      {"zlib-method-9.png", withZlibHeader(0x79, 0x9c)},
      {"zlib-window-8.png", withZlibHeader(0x88, 0x98)},
      {"zlib-dictionary.png", withZlibHeader(0x78, 0xbb)},
      {"zlib-check-wrong.png", withZlibHeader(0x78, 0x9d)},
      {"stream-short.png", withChunks({pngChunk("IDAT", streamOf(Bytes(scanlines.begin(), scanlines.end() - 5))), iend})},
      {"stream-longer.png", withChunks({pngChunk("IDAT", streamOf(longer)), iend})},
      {"stream-far-longer.png", withChunks({pngChunk("IDAT", streamOf(farLonger)), iend})},
      {"stream-without-checksum.png", withChunks({pngChunk("IDAT", noChecksum), iend})},
      {"stream-checksum-wrong.png", withChunks({pngChunk("IDAT", wrongChecksum), iend})},
  };
  for (const auto& c : cases) writeSeed(dir, c.first, c.second);
}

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
  // Shapes the table leaves out: 16-bit colour with no key, Paeth over rows of
  // one pixel (its bytes all lead), an interlaced image of two rows (passes of
  // width but no height).
  PngRecipe noKey = pngRecipe(7, 3, kPngRgbType, 16);
  fillPngSamples(noKey, ++n);
  writeSeed(dir, "rgb16-no-key.png", writePng(noKey));
  PngRecipe narrow = pngRecipe(1, 4, kPngGreyType, 16);
  fillPngSamples(narrow, ++n);
  narrow.filters = {4};
  writeSeed(dir, "grey16-1-wide-paeth.png", writePng(narrow));
  PngRecipe flat = pngRecipe(8, 2, kPngRgbaType, 8);
  flat.interlaced = true;
  fillPngSamples(flat, ++n);
  writeSeed(dir, "rgba8-adam7-8x2.png", writePng(flat));
  writeKeyedSeeds(dir);
  writeDamagedSeeds(dir);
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
