/*
 * Lays out a centred row of icons in a box, finds the icon under a point, and moves the current
 * icon and the row's start on scroll codes. layoutRow turns a first index into a RowLayout, which
 * the position functions and hitTestRow then walk from its first icon, adding up widths.
 * applyScroll changes only the two indexes in ScrollState, so the row has to be laid out again
 * before its last index and origin match them.
 */
#include "core/dialogs/chooser_layout.h"

#include "core/common/bytes.h"
#include "core/dialogs/chooser_state.h"

namespace vuzazo {
namespace {

// Sums run in 64 bits: the rectangles are the host's and nothing stops a silly
// width, so no sum of them may overflow; the results are positions on a screen.
int32_t narrow(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Needs a count of at least 1: with 0, an index of 0 comes back as -1. Callers test for an empty
// list first.
int32_t clampIndex(int64_t index, int32_t count) {
  if (index < 0) return 0;
  if (index > count - 1) return count - 1;
  return static_cast<int32_t>(index);
}

// ByRight takes the right edge as the width, as layoutRow does when fitting; BySpan subtracts
// left. The two agree when left is 0.
int64_t stepOf(const ChooserRect& r, RowStep step) {
  const int64_t width = step == RowStep::ByRight ? int64_t{r.right} : int64_t{r.right} - r.left;
  return width + kIconGap;
}

}  // namespace

// Nothing is checked here: the caller keeps index within count and bytes non-null.
ChooserRect IconRects::at(int32_t index) const {
  const uint8_t* r = bytes + static_cast<size_t>(index) * kRectSize;
  return {loadI32(r + kRectLeft), loadI32(r + kRectTop), loadI32(r + kRectRight), loadI32(r + kRectBottom)};
}

RowLayout layoutRow(const ChooserRect& box, const IconRects& icons, int32_t firstVisible) {
  // One gap comes off for the space before the first icon; originX adds it back after centring.
  const int64_t usableWidth = int64_t{box.right} - box.left - kIconGap;
  const int64_t usableHeight = int64_t{box.bottom} - box.top - kIconGap;
  const bool any = icons.count > 0 && icons.bytes != nullptr;
  const int32_t first = any ? clampIndex(firstVisible, icons.count) : 0;

  int64_t used = 0;
  int64_t tallest = 0;
  int32_t fitted = 0;
  if (any) {
    for (int32_t i = first; i < icons.count; ++i) {
      const ChooserRect r = icons.at(i);
      used += int64_t{r.right} + kIconGap;
      // The icon that does not fit is taken out of the sum again, so centring counts only fitted
      // icons. The scan stops there, even if a later, narrower one would fit.
      if (used > usableWidth) {
        used -= int64_t{r.right} + kIconGap;
        break;
      }
      if (r.bottom > tallest) tallest = r.bottom;
      ++fitted;
    }
  }

  RowLayout row;
  row.firstVisible = first;
  if (!any)
    row.lastVisible = first - 1;
  else
    row.lastVisible = fitted > 0 ? first + fitted - 1 : first;
  // Division rounds toward zero. When not even the first icon fits, used is 0:
  // that icon then starts at the middle of the box and reaches past its right.
  row.originX = narrow(box.left + (usableWidth - used) / 2 + kIconGap);
  row.originY = narrow(box.top + (usableHeight - tallest) / 2 + kIconGap);
  return row;
}

// An index at or before firstVisible gives originX, since the loop does not run.
int32_t iconLeftInRow(const RowLayout& row, const IconRects& icons, int32_t index, RowStep step) {
  int64_t x = row.originX;
  for (int32_t i = row.firstVisible; i < index; ++i) x += stepOf(icons.at(i), step);
  return narrow(x);
}

ChooserRect iconRectInRow(const RowLayout& row, const IconRects& icons, int32_t index, RowStep step) {
  const ChooserRect r = icons.at(index);
  const int64_t x = iconLeftInRow(row, icons, index, step);
  return {narrow(r.left + x), narrow(int64_t{r.top} + row.originY), narrow(r.right + x),
          narrow(int64_t{r.bottom} + row.originY)};
}

// For 3 icons a stored row 2 to 6 becomes 2 to 2; for none it becomes 0 to -1, which loops skip.
RowLayout rowWithinIcons(RowLayout row, int32_t count) {
  row.firstVisible = count > 0 ? clampIndex(row.firstVisible, count) : 0;
  if (row.lastVisible > count - 1) row.lastVisible = count - 1;
  return row;
}

int32_t hitTestRow(const RowLayout& stored, const IconRects& icons, int32_t x, int32_t y) {
  if (icons.count <= 0 || icons.bytes == nullptr) return -1;
  const RowLayout row = rowWithinIcons(stored, icons.count);
  int64_t left = row.originX;
  for (int32_t i = row.firstVisible; i <= row.lastVisible; ++i) {
    const ChooserRect r = icons.at(i);
    const int64_t l = left + r.left;
    const int64_t rt = left + r.right;
    const int64_t t = int64_t{row.originY} + r.top;
    const int64_t b = int64_t{row.originY} + r.bottom;
    // Right and bottom edges are outside, and a point in a gap matches no icon.
    if (x >= l && x < rt && y >= t && y < b) return i;
    left += stepOf(r, RowStep::BySpan);
  }
  return -1;
}

// A selection of 9 among 5 icons starts at 4. An empty list hands the selection back unclamped.
ChooserStart startChooser(int32_t count, int32_t selectedIndex) {
  if (count <= 0) return {0, selectedIndex, 0, 0};
  const int32_t start = clampIndex(selectedIndex, count);
  return {start, start, count - 1, start};
}

bool applyScroll(int32_t code, int32_t thumbPos, int32_t count, int32_t lastVisible, ScrollState* state) {
  if (code < kScrollLineLeft || code > kScrollRight) return false;
  if (count <= 0) return true;  // nothing to move, but the box is still repainted

  // Both indexes are in range whenever the dialog drives them; the host's record
  // could say otherwise, and no step below may then leave the icons.
  int32_t current = clampIndex(state->currentIndex, count);
  int32_t first = clampIndex(state->firstVisible, count);
  const auto outsideRow = [&](int32_t i) { return i < first || i > lastVisible; };

  switch (code) {
    case kScrollLineLeft:
    case kScrollPageLeft:
      current = current > 0 ? current - 1 : 0;
      if (current < first) first = first - 1;
      break;
    case kScrollLineRight:
    case kScrollPageRight:
      current = current < count - 1 ? current + 1 : count - 1;
      // With icons 3 to 6 showing and 6 current, a step right makes 7 current and 4 first.
      if (current > lastVisible) first = first + 1;
      break;
    case kScrollThumbPosition:
    case kScrollThumbTrack:
      current = clampIndex(thumbPos, count);
      // The row stays still while the thumb's icon is already showing; otherwise that icon becomes
      // the first.
      if (outsideRow(current)) first = current;
      break;
    case kScrollLeft:
      current = 0;
      first = 0;
      break;
    case kScrollRight:
      current = count - 1;
      if (outsideRow(current)) first = current;
      break;
  }
  state->currentIndex = current;
  state->firstVisible = clampIndex(first, count);
  return true;
}

}  // namespace vuzazo
