// The bitmap reader over an arbitrary byte string, true colour and indexed depths
// alike: read as an image block at its start, and at the offsets of the first
// few directory entries as if it were an icon file. Each image is probed, then
// decoded twice with exactly the
// working memory the probe asked for (a heap block of that size, so a step past it
// is caught) into a picture between guard bytes. What must hold: Ok only with a
// plan inside the bounds; nothing written outside the picture; the same bytes give
// the same outcome, and an Ok decode writes every pixel (the two decodes start
// from different fillings and must end equal).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/ico/ico_layout.h"
#include "core/image/dib_reader.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

constexpr uint32_t kMaxEntries = 4;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xa5;

void writeSeeds(const std::string& dir) {
  using fixtures::buildDibBlock;
  using fixtures::DibKind;
  using fixtures::makeDib;
  const struct {
    const char* name;
    DibKind kind;
    uint32_t w, h;
  } kinds[] = {
      {"555-5x4.dib", DibKind::Rgb555, 5, 4},
      {"565-3x7.dib", DibKind::Fields565, 3, 7},
      {"24-5x3.dib", DibKind::Rgb24, 5, 3},
      {"32-alpha-6x6.dib", DibKind::Rgb32Alpha, 6, 6},
      {"32-no-alpha-7x2.dib", DibKind::Rgb32NoAlpha, 7, 2},
      {"32-fields-4x4.dib", DibKind::Fields32, 4, 4},
      {"24-33x2.dib", DibKind::Rgb24, 33, 2},
  };
  for (const auto& k : kinds) {
    fixtures::DibImage image = makeDib(k.w, k.h, k.kind);
    image.mask = fixtures::checkerMask(k.w, k.h);
    writeSeed(dir, k.name, buildDibBlock(image));
  }
  fixtures::DibImage cut = makeDib(9, 9, DibKind::Rgb32Alpha);
  cut.withMask = false;
  writeSeed(dir, "32-alpha-no-mask.dib", buildDibBlock(cut));
  fixtures::DibImage wide = makeDib(3, 3, DibKind::Fields32);
  wide.fieldMasks = {0x3ff00000, 0x000ffc00, 0x000003ff};
  writeSeed(dir, "32-fields-10-bit.dib", buildDibBlock(wide));
  fixtures::DibImage odd = makeDib(2, 2, DibKind::Fields565);
  odd.fieldMasks = {0x000f, 0x00f0, 0x0f00};
  writeSeed(dir, "16-fields-444.dib", buildDibBlock(odd));

  // Indexed: each depth, odd widths, a table shorter than the depth's.
  const struct {
    const char* name;
    unsigned w, h;
    uint8_t colours;
    uint32_t clrUsed;
  } indexed[] = {{"1-bit-9x5.dib", 9, 5, 2, 0},
                 {"4-bit-7x3.dib", 7, 3, 16, 0},
                 {"8-bit-6x4.dib", 6, 4, 0, 0},
                 {"8-bit-5-entries-11x3.dib", 11, 3, 0, 5},
                 {"4-bit-256x256.dib", 256, 256, 16, 0}};
  for (const auto& k : indexed) {
    fixtures::IconImage image = fixtures::makeImage(k.w, k.h, k.colours);
    image.mask = fixtures::checkerMask(k.w, k.h);
    if (k.clrUsed) image.palette.resize(k.clrUsed);
    image.biClrUsed = k.clrUsed;
    writeSeed(dir, k.name, fixtures::buildImageBlock(image));
  }

  // Blocks damaged in one field or cut short, each refused by another check.
  auto dib = [](DibKind kind, void (*edit)(fixtures::DibImage&)) {
    fixtures::DibImage image = makeDib(4, 3, kind);
    image.mask = fixtures::checkerMask(4, 3);
    edit(image);
    return buildDibBlock(image);
  };
  using fixtures::DibImage;
  const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
      {"top-down.dib", dib(DibKind::Rgb24, [](DibImage& d) { d.biHeight = -6; })},
      {"width-negative.dib", dib(DibKind::Rgb24, [](DibImage& d) { d.biWidth = -4; })},
      {"height-1.dib", dib(DibKind::Rgb24, [](DibImage& d) { d.biHeight = 1; })},
      {"width-1025.dib", dib(DibKind::Rgb24, [](DibImage& d) { d.biWidth = 1025; })},
      {"height-1025.dib", dib(DibKind::Rgb24, [](DibImage& d) { d.biHeight = 2050; })},
      {"fields-24-bit.dib", dib(DibKind::Rgb24, [](DibImage& d) { d.biCompression = 3; })},
      {"fields-red-0.dib", dib(DibKind::Fields32, [](DibImage& d) { d.fieldMasks = {0, 0xff00, 0xff}; })},
      {"fields-past-16-bits.dib", dib(DibKind::Fields565, [](DibImage& d) { d.fieldMasks = {0x1f0000, 0x07e0, 0x1f}; })},
      {"fields-green-split.dib", dib(DibKind::Fields32, [](DibImage& d) { d.fieldMasks = {0xff0000, 0x0f0f, 0xf0}; })},
      {"fields-blue-split.dib", dib(DibKind::Fields32, [](DibImage& d) { d.fieldMasks = {0xff0000, 0xff00, 0x5}; })},
      {"fields-cut.dib", fixtures::cut(dib(DibKind::Fields565, [](DibImage&) {}), 46)},
      {"rows-cut.dib", fixtures::cut(dib(DibKind::Rgb24, [](DibImage&) {}), 60)},
      {"mask-cut.dib", fixtures::cutBy(dib(DibKind::Rgb24, [](DibImage&) {}), 6)},
  };
  for (const auto& d : damaged) writeSeed(dir, d.first, d.second);
  fixtures::IconImage indexedCut = fixtures::makeImage(4, 4, 0);
  writeSeed(dir, "8-bit-table-cut.dib", fixtures::cut(fixtures::buildImageBlock(indexedCut), 100));

  fixtures::DibImage a = makeDib(40, 40, DibKind::Rgb32Alpha);
  fixtures::DibImage b = makeDib(16, 16, DibKind::Rgb555);
  b.mask = fixtures::checkerMask(16, 16);
  writeSeed(dir, "mixed.ico",
            fixtures::buildIconFile(
                {fixtures::entryFor(a), fixtures::entryFor(fixtures::makeImage(16, 16, 16)), fixtures::entryFor(b)}));
}

void checkPlan(const DibPlan& plan) {
  check(plan.width >= 1 && plan.width <= kMaxTrueColourSide, "width outside the bounds");
  check(plan.height >= 1 && plan.height <= kMaxTrueColourSide, "height outside the bounds");
  const bool indexed = plan.bitCount == 1 || plan.bitCount == 4 || plan.bitCount == 8;
  check(indexed || plan.bitCount == 16 || plan.bitCount == 24 || plan.bitCount == 32, "a depth not read");
  check(plan.compression == 0 || (plan.compression == 3 && !indexed && plan.bitCount != 24), "a compression not read");
  if (indexed)
    check(plan.tableEntries >= 1 && plan.tableEntries <= (1u << plan.bitCount), "a table longer than its depth's");
  else
    check(plan.tableEntries == 0, "a table for true colour");
  const uint64_t colourRow = ((uint64_t{plan.width} * plan.bitCount + 31) / 32) * 4;
  check(plan.workBytes >= colourRow + plan.tableEntries * 4, "less work than a colour row and the table");
  check(plan.workBytes <= 256 * 4 + kMaxTrueColourSide * 4, "more work than the widest row and the largest table");
}

// One decode into a picture between guards, prefilled with fill.
ImageStatus decodeOnce(const uint8_t* data, size_t size, uint32_t offset, const DibPlan& plan, uint8_t fill,
                       std::vector<uint8_t>& picture) {
  const size_t bytes = size_t{plan.width} * plan.height * kRgbaSize;
  picture.assign(bytes + 2 * kGuard, kGuardByte);
  std::memset(picture.data() + kGuard, fill, bytes);
  std::unique_ptr<uint8_t[]> work(new uint8_t[plan.workBytes]);
  BufferSource source(data, size);
  const ImageStatus status =
      decodeDib(source, offset, plan, work.get(), plan.workBytes, {picture.data() + kGuard, plan.width, plan.height});
  for (size_t i = 0; i < kGuard; ++i) {
    check(picture[i] == kGuardByte, "written before the picture");
    check(picture[kGuard + bytes + i] == kGuardByte, "written after the picture");
  }
  return status;
}

void fuzzAt(const uint8_t* data, size_t size, uint32_t offset) {
  BufferSource source(data, size);
  DibPlan plan;
  const ImageStatus probed = probeDib(source, offset, &plan, DibDepths::WithIndexed);
  if (probed != ImageStatus::Ok) return;
  checkPlan(plan);

  std::vector<uint8_t> first, second;
  const ImageStatus a = decodeOnce(data, size, offset, plan, 0x00, first);
  const ImageStatus b = decodeOnce(data, size, offset, plan, 0xff, second);
  check(a == b, "the same bytes decoded two ways");
  check(a != ImageStatus::NoMemory && a != ImageStatus::TooLarge, "a probed plan refused for its size");
  if (a == ImageStatus::Ok) check(first == second, "a pixel left unwritten, or the same bytes two pictures");

  if (plan.workBytes > 0) {
    uint8_t one[kRgbaSize];
    BufferSource again(data, size);
    std::unique_ptr<uint8_t[]> work(new uint8_t[plan.workBytes]);
    check(decodeDib(again, offset, plan, work.get(), plan.workBytes - 1, {one, plan.width, plan.height}) ==
              ImageStatus::NoMemory,
          "less work than asked accepted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzAt(data, size, 0);
  const ByteReader file(data, size);
  for (uint32_t i = 0; i < kMaxEntries; ++i) {
    uint32_t offset = 0;
    if (!file.u32le(dirEntryOffset(i) + kEntryImageOffset, &offset)) break;
    if (offset != 0) fuzzAt(data, size, offset);
  }
  return 0;
}
