// The native lane's digest of what the module delivers (tools/digest): for an
// icon built here, the digest the core's walks give must equal the one fed by
// hand with what the recipe says the host receives (the opened palette worked out
// by the kit, each row's indices with transparent pixels at the white entry,
// bottom row first with its flags). A digest that left out rows or palette
// entries, took them from the wrong place or in the wrong order, or decoded to
// another palette than inspection made would differ.
#include <gtest/gtest.h>

#include <vector>

#include "core/interface/row_flags.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_writer.h"
#include "tools/digest/delivery_digest.h"
#include "tools/digest/native_delivery.h"

namespace vuzazo::digest {
namespace {

TEST(DeliveryDigest, IndexedIconDigestsAsTheRecipeSaysTheHostReceivesIt) {
  // 16 colours without white, every fifth pixel transparent: the palette as the
  // module opens it gains a white entry that no opaque pixel uses.
  const unsigned w = 21, h = 6;
  const fixtures::IconImage image = fixtures::masked(fixtures::makeImage(w, h, 16), 5);
  const fixtures::OpenedPalette opened = fixtures::openedPalette(image);
  FileDigest expected;
  RecordFields fields;
  fields.width = w;
  fields.height = h;
  fields.dataType = 8;
  fields.bitsPerPixel = 8;
  fields.colorCount = 16;
  fields.whiteIndex = opened.white;
  std::vector<Rgb> palette;
  for (const fixtures::Rgbq& q : opened.entries) palette.push_back({q[2], q[1], q[0]});
  expected.record(fields, palette);
  for (unsigned i = 0; i < h; ++i) {
    const unsigned y = h - 1 - i;
    std::vector<uint8_t> row(w);
    for (unsigned x = 0; x < w; ++x) row[x] = image.transparent(x, y) ? opened.white : image.pixel(x, y);
    const uint32_t flags = kRowFlagAlways | (i == 0 ? kRowFlagFirst : 0) | (i == h - 1 ? kRowFlagLast : 0);
    expected.row(y, w, flags, row.data());
  }
  expected.decoded(1, {});
  const FileDigest got = digestNative(fixtures::buildIcon({image}));
  EXPECT_FALSE(got.refused());
  EXPECT_EQ(got.line("a.ico"), expected.line("a.ico"));

  // A PNG that is no image at all is wrapped and refused, and its line says so.
  const FileDigest refused = digestNative(pngAsIcon(fixtures::pngSignature()));
  EXPECT_TRUE(refused.refused());
  EXPECT_EQ(refused.line("b.png").rfind("b.png refused 731/", 0), 0u) << refused.line("b.png");
}

}  // namespace
}  // namespace vuzazo::digest
