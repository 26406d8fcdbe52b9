#include "core/ico/image_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace vuzazo {
namespace {

// Raw values as a directory entry stores them: a colours byte of 0 stands for 256 colours, and it
// still compares as 0, the lowest rank.
struct E {
  uint8_t w, h, colours;
  uint16_t bitCount;
};

DirectoryEntry entry(const E& e, uint32_t offset) {
  IconDirEntry d{};
  d.width = e.w;
  d.height = e.h;
  d.colorCount = e.colours;
  d.bitCount = e.bitCount;
  d.imageOffset = offset;
  return directoryEntry(0, d);
}

struct ChoiceCase {
  const char* what;
  std::vector<E> entries;
  int chosen;       // index, -1 for none
  // Differs from the entry's own byte only for 8, which is expected as 16. A 0 fits both a
  // 256-colour choice and no choice, so the index above tells them apart.
  uint8_t colours;  // chosen colour count as inspection reads it
  // True only if the bit count is what kept an entry out. After a 16-colour choice, a 32-bit entry
  // with colours 0 loses on its count anyway, so the flag stays false; after a 256-colour choice
  // it would have won, so the flag is set.
  bool passedOverTrueColour;
};

const ChoiceCase kCases[] = {
    {"the first entry with a size is taken", {{32, 32, 16, 0}}, 0, 16, false},
    {"256 colours rank below 16: the smaller 16-colour image stays", {{32, 32, 16, 0}, {48, 48, 0, 0}}, 0, 16, false},
    {"a larger 16-colour image replaces 256 colours", {{32, 32, 0, 0}, {48, 48, 16, 0}}, 1, 16, false},
    {"an image of the same size does not replace", {{32, 32, 2, 0}, {32, 32, 16, 0}}, 0, 2, false},
    {"among equal entries the earliest stays", {{32, 32, 16, 0}, {32, 32, 16, 0}}, 0, 16, false},
    {"8 colours never replace 16", {{16, 16, 16, 0}, {32, 32, 8, 0}}, 0, 16, false},
    {"8 colours replace 256", {{16, 16, 0, 0}, {32, 32, 8, 0}}, 1, 16, false},
    {"a lone 8-colour entry reads as 16", {{24, 24, 8, 0}}, 0, 16, false},
    {"8 ranks by its raw byte during the walk: a larger 10 replaces it",
     {{16, 16, 8, 0}, {32, 32, 10, 0}},
     1,
     10,
     false},
    {"8 colours do not replace an 8-colour choice", {{16, 16, 8, 0}, {32, 32, 8, 0}}, 0, 16, false},
    {"wider alone is not enough", {{16, 16, 16, 0}, {32, 16, 16, 0}}, 0, 16, false},
    {"higher alone is not enough", {{16, 16, 16, 0}, {16, 32, 16, 0}}, 0, 16, false},
    {"colour counts compare as unsigned bytes", {{16, 16, 16, 0}, {32, 32, 200, 0}}, 1, 200, false},
    {"2 colours are not replaced by 256", {{16, 16, 2, 0}, {64, 64, 0, 0}}, 0, 2, false},
    {"16 colours replace 2", {{16, 16, 2, 0}, {32, 32, 16, 0}}, 1, 16, false},
    {"width 0 is never taken", {{0, 32, 16, 0}}, -1, 0, false},
    {"height 0 is never taken", {{32, 0, 16, 0}}, -1, 0, false},
    {"a zero-width entry is skipped", {{0, 16, 16, 0}, {16, 16, 16, 0}}, 1, 16, false},
    {"no entries", {}, -1, 0, false},
    {"largest of three in ascending order", {{16, 16, 0, 0}, {32, 32, 0, 0}, {48, 48, 0, 0}}, 2, 0, false},
    // True-colour entries never replace the chosen image.
    {"a lone 32-bit entry is passed over", {{32, 32, 0, 32}}, -1, 0, true},
    {"24 and 16 bits are passed over too", {{32, 32, 0, 24}, {48, 48, 0, 16}}, -1, 0, true},
    {"a true-colour entry before a paletted one", {{48, 48, 0, 32}, {16, 16, 16, 4}}, 1, 16, true},
    {"a larger true-colour entry leaves the 256-colour choice", {{16, 16, 0, 8}, {48, 48, 0, 32}}, 0, 0, true},
    {"a true-colour entry that would not replace anyway", {{16, 16, 16, 0}, {48, 48, 0, 32}}, 0, 16, false},
    {"a true-colour entry of width 0 is not what kept it out", {{0, 32, 0, 32}}, -1, 0, false},
    {"bit counts 0, 1, 4 and 8 follow the tests",
     {{8, 8, 2, 1}, {16, 16, 16, 4}, {32, 32, 16, 8}, {48, 48, 16, 0}},
     3,
     16,
     false},
    {"bit count 2 is not true colour", {{16, 16, 16, 2}}, 0, 16, false},
};

TEST(ImageChoice, FollowsTheFourTestsAndPassesOverTrueColour) {
  for (const auto& c : kCases) {
    ImageChoice choice;
    // Keeps the index of the last accepted offer, since a later acceptance replaces the earlier
    // one; -1 remains if every offer is refused.
    int taken = -1;
    for (size_t i = 0; i < c.entries.size(); ++i)
      if (choice.offer(entry(c.entries[i], 1000 + 100 * static_cast<uint32_t>(i)))) taken = static_cast<int>(i);
    EXPECT_EQ(taken, c.chosen) << c.what;
    EXPECT_EQ(choice.anyChosen(), c.chosen >= 0) << c.what;
    EXPECT_EQ(choice.passedOverTrueColour(), c.passedOverTrueColour) << c.what;
    const ChosenImage chosen = choice.chosen();
    if (c.chosen >= 0) {
      const E& e = c.entries[c.chosen];
      EXPECT_EQ(chosen.width, e.w) << c.what;
      EXPECT_EQ(chosen.height, e.h) << c.what;
      EXPECT_EQ(chosen.colorCount, c.colours) << c.what;
      // The raw entry keeps the stored byte: for a lone 8-colour entry this is 8 while the count
      // above is 16.
      EXPECT_EQ(choice.raw().colorCount, e.colours) << c.what;
      EXPECT_EQ(chosen.imageOffset, 1000u + 100u * c.chosen) << c.what;
    } else {
      // With no choice the result is all zeros, including the offset.
      EXPECT_EQ(chosen.width, 0) << c.what;
      EXPECT_EQ(chosen.height, 0) << c.what;
      EXPECT_EQ(chosen.colorCount, 0) << c.what;
      EXPECT_EQ(chosen.imageOffset, 0u) << c.what;
    }
  }
}

TEST(ImageChoice, ReplacementTestsInIsolation) {
  // Each test on its own, against a chosen 16 x 16 image with 16 colours.
  const ChosenImage chosen{16, 16, 16, 0};
  IconDirEntry e{};
  e.width = 17;
  e.height = 17;
  e.colorCount = 16;
  EXPECT_TRUE(entryReplaces(chosen, directoryEntry(0, e)));
  e.colorCount = 8;
  EXPECT_FALSE(entryReplaces(chosen, directoryEntry(0, e))) << "test 1";
  e.colorCount = 15;
  EXPECT_FALSE(entryReplaces(chosen, directoryEntry(0, e))) << "test 2";
  e.colorCount = 255;
  EXPECT_TRUE(entryReplaces(chosen, directoryEntry(0, e))) << "test 2, unsigned";
  e.width = 16;
  EXPECT_FALSE(entryReplaces(chosen, directoryEntry(0, e))) << "test 3";
  e.width = 255;
  e.height = 16;
  EXPECT_FALSE(entryReplaces(chosen, directoryEntry(0, e))) << "test 4";
  // The empty choice: any entry with a size, any colour count.
  const ChosenImage none{};
  e.width = 1;
  e.height = 1;
  e.colorCount = 8;
  EXPECT_TRUE(entryReplaces(none, directoryEntry(0, e)));
  e.colorCount = 0;
  EXPECT_TRUE(entryReplaces(none, directoryEntry(0, e)));
}

}  // namespace
}  // namespace vuzazo
