#include "core/ico/inspection_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/interface/image_file_info.h"

namespace vuzazo {
namespace {

// The expected values after ok are not compared when the plan is refused, so those rows hold
// zeros.
struct PlanCase {
  const char* what;
  uint8_t colours;  // the chosen colour count (8 already read as 16)
  uint16_t biBitCount;
  bool ok;
  // A 16-colour image expects 8 bits per pixel here, not the 4 of its bitmap header; only black
  // and white expects 1.
  int32_t dataType, bitsPerPixel;
  // The last value counts from the image's start: 40 + 4 * 16 = 104 for 16 colours. Two colours
  // report no table entries, yet their two stored ones are still skipped: 40 + 8 = 48.
  uint32_t colorCount, tableEntries, pixelAfterImage;
};

// A header bit count of 0 leaves the decision to the colour count, which must then be 0, 2 or 16.
// Other unsupported bit counts do not fall back on it: count 16 with 16 bits is refused.
const PlanCase kPlans[] = {
    {"256 colours by the count", 0, 0, true, info::DT_INDEXED256, 8, 256, 256, 1064},
    {"256 colours, both agree", 0, 8, true, info::DT_INDEXED256, 8, 256, 256, 1064},
    {"16 colours by the count", 16, 0, true, info::DT_INDEXED16, 8, 16, 16, 104},
    {"16 colours, both agree", 16, 4, true, info::DT_INDEXED16, 8, 16, 16, 104},
    {"2 colours by the count", 2, 0, true, info::DT_BLACKWHITE, 1, 0, 0, 48},
    {"2 colours, both agree", 2, 1, true, info::DT_BLACKWHITE, 1, 0, 0, 48},
    // The bitmap header's own bit count decides when it is 1, 4 or 8.
    {"count 0 but 4 bits", 0, 4, true, info::DT_INDEXED16, 8, 16, 16, 104},
    {"count 16 but 8 bits", 16, 8, true, info::DT_INDEXED256, 8, 256, 256, 1064},
    {"count 16 but 1 bit", 16, 1, true, info::DT_BLACKWHITE, 1, 0, 0, 48},
    {"count 2 but 4 bits", 2, 4, true, info::DT_INDEXED16, 8, 16, 16, 104},
    {"an odd count with 4 bits", 4, 4, true, info::DT_INDEXED16, 8, 16, 16, 104},
    // Anything else is refused.
    {"true colour with count 0", 0, 32, false, 0, 0, 0, 0, 0},
    {"24 bits", 0, 24, false, 0, 0, 0, 0, 0},
    {"16 bits", 16, 16, false, 0, 0, 0, 0, 0},
    {"2 bits", 2, 2, false, 0, 0, 0, 0, 0},
    {"an odd count by itself", 4, 0, false, 0, 0, 0, 0, 0},
    {"count 255 by itself", 255, 0, false, 0, 0, 0, 0, 0},
};

TEST(InspectionPlan, DepthDecidesDataTypeColourCountAndOffsets) {
  for (const auto& c : kPlans) {
    const ChosenImage chosen{32, 32, c.colours, 1000};
    InspectionPlan plan;
    // The third argument, biClrUsed, is 0 here, which means a full table.
    ASSERT_EQ(planInspection(chosen, c.biBitCount, 0, &plan), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(plan.dataType, c.dataType) << c.what;
    EXPECT_EQ(plan.bitsPerPixel, c.bitsPerPixel) << c.what;
    EXPECT_EQ(plan.colorCount, c.colorCount) << c.what;
    EXPECT_EQ(plan.tableEntries, c.tableEntries) << c.what;
    EXPECT_EQ(plan.paletteOffset, 1040u) << c.what;
    EXPECT_EQ(plan.pixelOffset, 1000u + c.pixelAfterImage) << c.what;
  }
}

// A 4- or 8-bit table as long as biClrUsed says when that is short of the full
// one; 0, the full length or more, and any 2-colour image: as the depth says.
TEST(InspectionPlan, ATableAsShortAsBiClrUsedMovesThePixelsUp) {
  struct ShortCase {
    uint8_t colours;
    uint16_t biBitCount;
    uint32_t clrUsed, colorCount, tableEntries;
  };
  const ShortCase cases[] = {
      {0, 8, 5, 256, 5},   {0, 8, 255, 256, 255}, {0, 8, 256, 256, 256}, {0, 8, 300, 256, 256},
      {0, 8, 0, 256, 256}, {16, 4, 1, 16, 1},     {16, 4, 15, 16, 15},   {16, 4, 16, 16, 16},
      {16, 0, 3, 16, 3},   {0, 4, 200, 16, 16},   {2, 1, 1, 0, 0},
  };
  for (const ShortCase& c : cases) {
    const std::string what = std::to_string(c.biBitCount) + " bits, biClrUsed " + std::to_string(c.clrUsed);
    InspectionPlan plan;
    ASSERT_TRUE(planInspection({32, 32, c.colours, 1000}, c.biBitCount, c.clrUsed, &plan)) << what;
    EXPECT_EQ(plan.colorCount, c.colorCount) << what;
    EXPECT_EQ(plan.tableEntries, c.tableEntries) << what;
    EXPECT_EQ(plan.paletteOffset, 1040u) << what;
    EXPECT_EQ(plan.pixelOffset, 1040u + 4 * (c.colours == 2 ? 2 : c.tableEntries)) << what;
  }
}

TEST(InspectionPlan, OffsetsThatWouldWrapAreRefused) {
  InspectionPlan plan;
  // 0xFFFFFFD8 + 40 is exactly 2^32, which becomes 0 in 32 bits.
  EXPECT_FALSE(planInspection({32, 32, 16, 0xFFFFFFD8u}, 0, 0, &plan)) << "offset + 40 wraps";
  // 1064 bytes fit below 2^32 for two colours (48) but not for 256.
  const uint32_t offset = 0xFFFFFFFFu - 1063u;
  // The pixels would start at exactly 2^32, one past the largest offset.
  EXPECT_FALSE(planInspection({32, 32, 0, offset}, 0, 0, &plan));
  ASSERT_TRUE(planInspection({32, 32, 2, offset}, 0, 0, &plan));
  EXPECT_EQ(plan.pixelOffset, offset + 48);
  // One byte lower, the pixels start at the largest 32-bit value, which is still accepted.
  ASSERT_TRUE(planInspection({32, 32, 0, offset - 1}, 0, 0, &plan));
  EXPECT_EQ(plan.pixelOffset, 0xFFFFFFFFu);
}

TEST(BitmapHeaderVerdict, SizeFortyOnlyAndTrueColourInPlaceOfAnEmptyChoice) {
  auto header = [](uint32_t size) {
    BitmapHeader h{};
    h.size = size;
    return h;
  };
  auto offerAll = [](ImageChoice& choice, std::vector<IconDirEntry> entries) {
    for (const auto& e : entries) choice.offer(directoryEntry(0, e));
  };
  IconDirEntry paletted{32, 32, 16, 0, 0, 4, 0, 22};
  IconDirEntry trueColour{48, 48, 0, 0, 1, 32, 0, 900};

  ImageChoice chosen;
  offerAll(chosen, {paletted});
  EXPECT_EQ(judgeBitmapHeader(chosen, header(40)), HeaderVerdict::Accepted);
  EXPECT_EQ(judgeBitmapHeader(chosen, header(12)), HeaderVerdict::BadSize);
  EXPECT_EQ(judgeBitmapHeader(chosen, header(108)), HeaderVerdict::BadSize);
  EXPECT_EQ(judgeBitmapHeader(chosen, header(0)), HeaderVerdict::BadSize);

  // Nothing chosen: the bytes at offset 0 are the file header (0, 1 -> 0x00010000).
  ImageChoice empty;
  EXPECT_EQ(judgeBitmapHeader(empty, header(0x00010000)), HeaderVerdict::BadSize);

  ImageChoice onlyTrueColour;
  offerAll(onlyTrueColour, {trueColour});
  EXPECT_EQ(judgeBitmapHeader(onlyTrueColour, header(0x00010000)), HeaderVerdict::OnlyTrueColour);

  // With a paletted image chosen as well, its own header decides.
  ImageChoice both;
  offerAll(both, {trueColour, paletted});
  EXPECT_EQ(judgeBitmapHeader(both, header(40)), HeaderVerdict::Accepted);
  EXPECT_EQ(judgeBitmapHeader(both, header(12)), HeaderVerdict::BadSize);
}

// Packs the quads end to end, 4 bytes each, as the converter reads them.
std::vector<uint8_t> storedTable(const std::vector<std::array<uint8_t, 4>>& quads) {
  std::vector<uint8_t> out;
  for (const auto& q : quads) out.insert(out.end(), q.begin(), q.end());
  return out;
}

TEST(ColourTable, ChannelsMoveToPaletteOrderAndTheLastWhiteWins) {
  std::vector<std::array<uint8_t, 4>> quads(16, {10, 20, 30, 0});
  quads[1] = {1, 2, 3, 0x44};  // blue, green, red, reserved
  quads[7] = {255, 255, 255, 0};
  quads[9] = {255, 255, 254, 0};  // close to white is not white
  // White is judged by the three colour bytes alone: a nonzero reserved byte does not stop this
  // entry from counting.
  quads[15] = {255, 255, 255, 0x02};
  std::vector<uint8_t> stored = storedTable(quads);
  // Eight guard bytes follow the 64 that 16 entries fill, to reveal a write past the end.
  std::vector<uint8_t> entries(16 * 4 + 8, 0xEE);
  // The result is the index of the last white entry, so 15 wins over 7.
  EXPECT_EQ(convertColourTable(stored.data(), 16, entries.data()), 15);
  EXPECT_EQ(entries[4 + 0], 3) << "red";
  EXPECT_EQ(entries[4 + 1], 2) << "green";
  EXPECT_EQ(entries[4 + 2], 1) << "blue";
  EXPECT_EQ(entries[4 + 3], 0x44) << "flags keep the stored reserved byte";
  EXPECT_EQ(entries[60 + 3], 0x02);
  for (size_t i = 64; i < entries.size(); ++i) EXPECT_EQ(entries[i], 0xEE) << "wrote past the entries at " << i;

  // Removing the last white makes the earlier one at 7 the answer, and entry 9 with its 254 must
  // still not count.
  quads[15] = {0, 0, 0, 0};
  stored = storedTable(quads);
  EXPECT_EQ(convertColourTable(stored.data(), 16, entries.data()), 7);
  quads[7] = {0, 0, 0, 0};
  stored = storedTable(quads);
  // This 0 is also what a white entry at index 0 would give, so the result alone does not tell the
  // two apart.
  EXPECT_EQ(convertColourTable(stored.data(), 16, entries.data()), 0) << "no white entry";

  // A full table checks the highest index, 255, which a signed byte could not hold.
  std::vector<std::array<uint8_t, 4>> big(256, {0, 0, 0, 0});
  big[3] = {255, 255, 255, 0};
  big[255] = {255, 255, 255, 0};
  stored = storedTable(big);
  std::vector<uint8_t> bigEntries(256 * 4);
  EXPECT_EQ(convertColourTable(stored.data(), 256, bigEntries.data()), 255);
}

}  // namespace
}  // namespace vuzazo
