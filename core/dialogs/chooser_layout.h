// The icon chooser's arithmetic: where the row of icons starts and ends, where
// each icon sits, which icon a click lands on, and how the scroll bar's codes move
// the highlight and the row. Platform-free; the dialog procedure only gathers the
// inputs (the group box's rectangle, the host's record) and draws the result.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

constexpr int32_t kIconGap = 10;  // pixels between icons, and the box's inner margin

struct ChooserRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The host's array of icon rectangles, one per icon in directory order, each
// (0, 0, width, height); read through bytes.h, never cast.
struct IconRects {
  const uint8_t* bytes;  // count rectangles of 16 bytes; may be null when count <= 0
  int32_t count;

  ChooserRect at(int32_t index) const;
};

// The row as the last paint laid it out; the host's record keeps these four.
struct RowLayout {
  int32_t firstVisible;
  int32_t lastVisible;  // firstVisible - 1 when there is no icon at all
  int32_t originX;      // dialog client x of the first icon of the row
  int32_t originY;      // dialog client y shared by every icon of the row
};

// Lays the row out from firstVisible inside the group box (dialog client
// coordinates): as many icons as fit in the box's width less 10, but always the
// one at firstVisible, centred across the box and, by the tallest of them, down
// the box below its top 10 pixels. A firstVisible outside 0..count-1 is pulled
// back into it; with no icons the row is empty.
RowLayout layoutRow(const ChooserRect& box, const IconRects& icons, int32_t firstVisible);

// Painting steps from one icon to the next by its right edge, clicks by its span
// (right - left); the host's rectangles start at 0, so the two agree.
enum class RowStep { ByRight, BySpan };

// Dialog client x of icon index of the row, stepping from originX over the icons
// before it. index must lie in firstVisible..lastVisible.
int32_t iconLeftInRow(const RowLayout& row, const IconRects& icons, int32_t index, RowStep step);

// Rectangle of icon index moved to its place in the row.
ChooserRect iconRectInRow(const RowLayout& row, const IconRects& icons, int32_t index, RowStep step);

// The row as the host's record holds it, kept within the icons: firstVisible in
// 0..count-1 and lastVisible at most count-1. The record is the host's memory, and
// a click may come before the first paint has laid the row out.
RowLayout rowWithinIcons(RowLayout row, int32_t count);

// The icon of the row whose moved rectangle holds (x, y), left and top inclusive,
// right and bottom exclusive; -1 for none. Only icons that both the row and the
// host's array hold are searched, whatever the record says.
int32_t hitTestRow(const RowLayout& row, const IconRects& icons, int32_t x, int32_t y);

// Where the dialog starts: the row and the highlight at the host's choice, pulled
// into 0..count-1, and the scroll bar's range and position. With no icons the
// highlight keeps the host's value (so OK leaves the choice as it was) and the
// scroll bar has the one position 0.
struct ChooserStart {
  int32_t firstVisible;
  int32_t currentIndex;
  int32_t scrollMax;  // the range is 0..scrollMax
  int32_t scrollPos;
};
ChooserStart startChooser(int32_t count, int32_t selectedIndex);

// Scroll bar codes, as WM_HSCROLL carries them.
constexpr int32_t kScrollLineLeft = 0;
constexpr int32_t kScrollLineRight = 1;
constexpr int32_t kScrollPageLeft = 2;
constexpr int32_t kScrollPageRight = 3;
constexpr int32_t kScrollThumbPosition = 4;
constexpr int32_t kScrollThumbTrack = 5;
constexpr int32_t kScrollLeft = 6;
constexpr int32_t kScrollRight = 7;
constexpr int32_t kScrollEnd = 8;

struct ScrollState {
  int32_t currentIndex;
  int32_t firstVisible;
};

// Applies one scroll code to the highlight and the row start, given the last
// drawn icon of the latest paint and, for the thumb codes, the thumb's position.
// Returns true for codes 0 to 7, after which the box is repainted and the thumb
// follows the highlight; false (nothing changed) for any other code. Paging moves
// by one icon, like the line codes.
bool applyScroll(int32_t code, int32_t thumbPos, int32_t count, int32_t lastVisible, ScrollState* state);

}  // namespace vuzazo
