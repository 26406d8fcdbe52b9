#include "core/dialogs/chooser_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/common/bytes.h"
#include "core/dialogs/chooser_state.h"

namespace vuzazo {
namespace {

// The host's array of RECTs, exactly as long as the icons it describes, so that a
// read past its end is caught by the address sanitizer.
struct HostRects {
  std::vector<uint8_t> bytes;
  explicit HostRects(const std::vector<ChooserRect>& rects) : bytes(rects.size() * kRectSize) {
    for (size_t i = 0; i < rects.size(); ++i) {
      uint8_t* r = bytes.data() + i * kRectSize;
      storeI32(r + kRectLeft, rects[i].left);
      storeI32(r + kRectTop, rects[i].top);
      storeI32(r + kRectRight, rects[i].right);
      storeI32(r + kRectBottom, rects[i].bottom);
    }
  }
  IconRects view() const {
    return {bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size() / kRectSize)};
  }
};

std::vector<ChooserRect> squares(std::vector<int32_t> sizes) {
  std::vector<ChooserRect> out;
  for (int32_t s : sizes) out.push_back({0, 0, s, s});
  return out;
}

// A box 262 x 140 at (10, 40): 252 pixels wide and 130 high to use.
constexpr ChooserRect kBox{10, 40, 272, 180};

struct LayoutCase {
  const char* name;
  std::vector<ChooserRect> icons;
  int32_t firstVisible;
  RowLayout expected;
};

TEST(ChooserLayout, RowHoldsTheIconsThatFitCentredInTheBox) {
  const std::vector<ChooserRect> eight48 = squares({48, 48, 48, 48, 48, 48, 48, 48});
  const LayoutCase cases[] = {
      // 26 + 42 + 58 = 126 of 252: all fit; centred by the tallest (48).
      {"all fit", squares({16, 32, 48}), 0, {0, 2, 10 + 63 + 10, 40 + 41 + 10}},
      {"all fit from the second", squares({16, 32, 48}), 1, {1, 2, 10 + 76 + 10, 40 + 41 + 10}},
      // 58 each: four make 232, a fifth 290.
      {"more than fit", eight48, 0, {0, 3, 10 + 10 + 10, 40 + 41 + 10}},
      {"more than fit, the rest fit", eight48, 5, {5, 7, 10 + 39 + 10, 40 + 41 + 10}},
      {"more than fit, middle", eight48, 2, {2, 5, 30, 91}},
      // 4 x 63 = 252 exactly fills the box; exceeding, not reaching, stops the row.
      {"exactly full", squares({53, 53, 53, 53, 1}), 0, {0, 3, 10 + 0 + 10, 40 + 38 + 10}},
      // Not even the first fits: it is drawn alone from the middle of the box, and
      // no height counts.
      {"wider than the box at firstVisible", squares({32, 255, 32}), 1, {1, 1, 10 + 126 + 10, 40 + 65 + 10}},
      {"wider than the box, first", squares({250, 32}), 0, {0, 0, 146, 115}},
      // Only the icons that fit count for the height.
      {"tallest among those that fit", {{0, 0, 200, 16}, {0, 0, 100, 100}}, 0, {0, 0, 10 + 21 + 10, 40 + 57 + 10}},
      {"one icon", squares({32}), 0, {0, 0, 10 + 105 + 10, 40 + 49 + 10}},
      // A start outside the icons is pulled back into them.
      {"start past the end", squares({16, 32, 48}), 7, {2, 2, 10 + 97 + 10, 40 + 41 + 10}},
      {"start below 0", squares({16, 32, 48}), -4, {0, 2, 83, 91}},
      {"no icons", {}, 3, {0, -1, 10 + 126 + 10, 40 + 65 + 10}},
  };
  for (const LayoutCase& c : cases) {
    const HostRects rects(c.icons);
    const RowLayout row = layoutRow(kBox, rects.view(), c.firstVisible);
    EXPECT_EQ(row.firstVisible, c.expected.firstVisible) << c.name;
    EXPECT_EQ(row.lastVisible, c.expected.lastVisible) << c.name;
    EXPECT_EQ(row.originX, c.expected.originX) << c.name;
    EXPECT_EQ(row.originY, c.expected.originY) << c.name;
  }
}

TEST(ChooserLayout, CentringRoundsTowardZeroInABoxTooSmallForAnyIcon) {
  // Usable width -3 and height -1: (-3 - 0) / 2 = -1 and (-1 - 0) / 2 = 0.
  const HostRects rects(squares({16}));
  const RowLayout row = layoutRow({0, 0, 7, 9}, rects.view(), 0);
  EXPECT_EQ(row.lastVisible, 0);
  EXPECT_EQ(row.originX, 0 - 1 + 10);
  EXPECT_EQ(row.originY, 0 + 0 + 10);
}

TEST(ChooserLayout, IconsSitOneAfterAnotherTenPixelsApart) {
  const HostRects rects(squares({16, 32, 48}));
  const RowLayout row = layoutRow(kBox, rects.view(), 0);  // origin (83, 91)
  EXPECT_EQ(iconLeftInRow(row, rects.view(), 0, RowStep::ByRight), 83);
  EXPECT_EQ(iconLeftInRow(row, rects.view(), 1, RowStep::ByRight), 83 + 26);
  EXPECT_EQ(iconLeftInRow(row, rects.view(), 2, RowStep::ByRight), 83 + 26 + 42);
  const ChooserRect r = iconRectInRow(row, rects.view(), 2, RowStep::BySpan);
  EXPECT_EQ(r.left, 151);
  EXPECT_EQ(r.top, 91);
  EXPECT_EQ(r.right, 199);
  EXPECT_EQ(r.bottom, 139);

  // A rectangle that does not start at 0: painting steps by its right edge,
  // clicks by its span.
  const HostRects offset({{4, 0, 20, 16}, {0, 0, 16, 16}});
  const RowLayout row2{0, 1, 100, 50};
  EXPECT_EQ(iconLeftInRow(row2, offset.view(), 1, RowStep::ByRight), 130);
  EXPECT_EQ(iconLeftInRow(row2, offset.view(), 1, RowStep::BySpan), 126);
}

TEST(ChooserLayout, HitTestTakesLeftAndTopInclusiveRightAndBottomExclusive) {
  const HostRects rects(squares({16, 32, 48}));
  const RowLayout row = layoutRow(kBox, rects.view(), 0);
  // Icon 0 covers (83, 91)-(99, 107), icon 1 (109, 91)-(141, 123), icon 2 (151, 91)-(199, 139).
  struct Point {
    int32_t x, y, hit;
  };
  const Point points[] = {
      {83, 91, 0},   {98, 106, 0},   {99, 91, -1},   {83, 107, -1}, {82, 91, -1},
      {83, 90, -1},  {104, 95, -1},  // in the gap between icons 0 and 1
      {90, 120, -1},                 // below icon 0, still within the row's tallest icon
      {109, 91, 1},  {140, 122, 1},  {141, 100, -1}, {150, 91, -1}, {151, 91, 2},
      {198, 138, 2}, {199, 138, -1}, {198, 139, -1}, {5, 5, -1},
  };
  for (const Point& p : points)
    EXPECT_EQ(hitTestRow(row, rects.view(), p.x, p.y), p.hit) << "(" << p.x << ", " << p.y << ")";
}

TEST(ChooserLayout, HitTestOnlyReachesIconsOfTheRow) {
  const HostRects rects(squares({48, 48, 48, 48, 48, 48, 48, 48}));
  const RowLayout row = layoutRow(kBox, rects.view(), 2);  // icons 2..5 from x = 30
  EXPECT_EQ(hitTestRow(row, rects.view(), 30, 91), 2);
  EXPECT_EQ(hitTestRow(row, rects.view(), 30 + 3 * 58, 91), 5);
  EXPECT_EQ(hitTestRow(row, rects.view(), 30 + 4 * 58, 91), -1);  // where icon 6 would be
  // A record whose row runs past the host's icons, or starts before them, is
  // searched only over the icons there are.
  const HostRects three(squares({16, 16, 16}));
  EXPECT_EQ(hitTestRow({-5, 40, 100, 50}, three.view(), 100 + 2 * 26, 50), 2);
  EXPECT_EQ(hitTestRow({0, 40, 100, 50}, three.view(), 100 + 3 * 26, 50), -1);
  EXPECT_EQ(hitTestRow({0, 0, 100, 50}, HostRects({}).view(), 100, 50), -1);
}

TEST(ChooserStart, BeginsAtTheHostsChoicePulledIntoTheIcons) {
  struct Case {
    int32_t count, selected;
    ChooserStart expected;
  };
  const Case cases[] = {
      {3, 1, {1, 1, 2, 1}},
      {3, 0, {0, 0, 2, 0}},
      {3, 2, {2, 2, 2, 2}},
      {3, -1, {0, 0, 2, 0}},
      {3, 5, {2, 2, 2, 2}},
      {1, 0, {0, 0, 0, 0}},
      // No icons: nothing to pull the choice into; it stays as the host gave it.
      {0, 4, {0, 4, 0, 0}},
      {-2, -1, {0, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    const ChooserStart s = startChooser(c.count, c.selected);
    EXPECT_EQ(s.firstVisible, c.expected.firstVisible) << c.count << "/" << c.selected;
    EXPECT_EQ(s.currentIndex, c.expected.currentIndex) << c.count << "/" << c.selected;
    EXPECT_EQ(s.scrollMax, c.expected.scrollMax) << c.count << "/" << c.selected;
    EXPECT_EQ(s.scrollPos, c.expected.scrollPos) << c.count << "/" << c.selected;
  }
}

struct ScrollCase {
  const char* name;
  int32_t code;
  int32_t thumb;
  int32_t count;
  ScrollState before;
  int32_t lastVisible;
  ScrollState after;
  bool handled;
};

TEST(ChooserScroll, EveryCodeAtBothEndsAndInTheMiddle) {
  // Eight icons, four to a row.
  const ScrollCase cases[] = {
      {"line left at icon 0", kScrollLineLeft, 0, 8, {0, 0}, 3, {0, 0}, true},
      {"line left inside the row", kScrollLineLeft, 0, 8, {2, 0}, 3, {1, 0}, true},
      {"line left off the row's start", kScrollLineLeft, 0, 8, {4, 4}, 7, {3, 3}, true},
      {"page left off the row's start", kScrollPageLeft, 0, 8, {4, 4}, 7, {3, 3}, true},
      {"page left at icon 0", kScrollPageLeft, 0, 8, {0, 0}, 3, {0, 0}, true},
      {"line right on the last icon", kScrollLineRight, 0, 8, {7, 4}, 7, {7, 4}, true},
      {"line right from the last drawn", kScrollLineRight, 0, 8, {3, 0}, 3, {4, 1}, true},
      {"line right inside the row", kScrollLineRight, 0, 8, {1, 0}, 3, {2, 0}, true},
      {"page right from the last drawn", kScrollPageRight, 0, 8, {3, 0}, 3, {4, 1}, true},
      {"page right on the last icon", kScrollPageRight, 0, 8, {7, 4}, 7, {7, 4}, true},
      {"thumb position inside the row", kScrollThumbPosition, 2, 8, {0, 0}, 3, {2, 0}, true},
      {"thumb position past the row", kScrollThumbPosition, 5, 8, {0, 0}, 3, {5, 5}, true},
      {"thumb track past the row", kScrollThumbTrack, 6, 8, {0, 0}, 3, {6, 6}, true},
      {"thumb track before the row", kScrollThumbTrack, 0, 8, {5, 4}, 7, {0, 0}, true},
      {"thumb track on the row's last", kScrollThumbTrack, 7, 8, {5, 4}, 7, {7, 4}, true},
      {"thumb beyond the range", kScrollThumbPosition, 99, 8, {0, 0}, 3, {7, 7}, true},
      {"to the left end", kScrollLeft, 0, 8, {6, 4}, 7, {0, 0}, true},
      {"to the left end, already there", kScrollLeft, 0, 8, {0, 0}, 3, {0, 0}, true},
      {"to the right end, off the row", kScrollRight, 0, 8, {0, 0}, 3, {7, 7}, true},
      {"to the right end, in the row", kScrollRight, 0, 8, {5, 4}, 7, {7, 4}, true},
      {"end scroll", kScrollEnd, 0, 8, {3, 1}, 4, {3, 1}, false},
      {"unknown code", 9, 0, 8, {3, 1}, 4, {3, 1}, false},
      {"negative code", -1, 0, 8, {3, 1}, 4, {3, 1}, false},
      {"one icon, line right", kScrollLineRight, 0, 1, {0, 0}, 0, {0, 0}, true},
      {"one icon, right end", kScrollRight, 0, 1, {0, 0}, 0, {0, 0}, true},
      {"no icons, line right", kScrollLineRight, 0, 0, {2, 0}, -1, {2, 0}, true},
      {"no icons, right end", kScrollRight, 0, 0, {-1, 0}, -1, {-1, 0}, true},
      // Indexes the record should never hold are pulled back before the step.
      {"highlight past the end", kScrollLineRight, 0, 8, {40, 9}, 3, {7, 7}, true},
      {"highlight below 0", kScrollLineLeft, 0, 8, {INT32_MIN, INT32_MIN}, 3, {0, 0}, true},
      {"highlight at the top of int", kScrollLineRight, 0, 8, {INT32_MAX, 0}, 3, {7, 1}, true},
  };
  for (const ScrollCase& c : cases) {
    ScrollState s = c.before;
    EXPECT_EQ(applyScroll(c.code, c.thumb, c.count, c.lastVisible, &s), c.handled) << c.name;
    EXPECT_EQ(s.currentIndex, c.after.currentIndex) << c.name;
    EXPECT_EQ(s.firstVisible, c.after.firstVisible) << c.name;
  }
}

}  // namespace
}  // namespace vuzazo
