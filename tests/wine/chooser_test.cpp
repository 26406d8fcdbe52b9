// The icon chooser as the host meets it: dialog 210 created from the shipped
// module's template with its ViewIconProc and the host's own record, driven from
// inside its modal loop under Xvfb. The row read back from the record, the scroll
// codes, clicks, OK and Cancel with the profile file read back, and the painted
// pixels of icons and frames.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/image/over_white.h"
#include "core/image/true_colour.h"
#include "module/resources/resource_ids.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/png_samples.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/true_colour_builder.h"
#include "tests/wine/harness/chooser_host.h"
#include "tests/wine/harness/dialog_template.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/temp_file.h"
#include "tests/wine/harness/window_pixels.h"

namespace {

using fixtures::IconImage;
using fixtures::Rgbq;

const VuzazoModule& module() { return VuzazoModule::shipped(); }

// ---------------------------------------------------------------------------
// Fixtures: a file of icons open as the host opens it, the host's rectangles
// and record, and a profile file of its own.

struct Chooser {
  std::vector<IconImage> images;
  TempFile icon;
  TempFile profile{{}, ".ini"};
  HostFile file;
  std::vector<RECT> rects;
  std::string fileName;
  HostChooserRecord record;

  Chooser(const std::vector<IconImage>& imgs, int32_t selected) : Chooser(fixtures::buildIcon(imgs), imgs, selected) {}
  Chooser(const std::vector<uint8_t>& bytes, std::vector<IconImage> imgs, int32_t selected)
      : images(std::move(imgs)), icon(bytes), file(icon.openRead()), fileName(icon.path()) {
    for (const IconImage& image : images) rects.push_back({0, 0, image.width, image.height});
    record.state = {file.get(),
                    static_cast<int32_t>(rects.size()),
                    selected,
                    111,
                    222,
                    333,
                    444,
                    555,
                    666,
                    rects.data(),
                    fileName.c_str(),
                    profile.path().c_str()};
  }

  // A file built from directory entries: the host's rectangles are the sizes its
  // directory says (0 for an entry that says 0).
  struct ByDirectory {};
  Chooser(ByDirectory, const std::vector<fixtures::IconEntry>& entries, int32_t selected)
      : icon(fixtures::buildIconFile(entries)), file(icon.openRead()), fileName(icon.path()) {
    for (const fixtures::IconEntry& entry : entries) rects.push_back({0, 0, entry.width, entry.height});
    record.state = {file.get(),
                    static_cast<int32_t>(rects.size()),
                    selected,
                    111,
                    222,
                    333,
                    444,
                    555,
                    666,
                    rects.data(),
                    fileName.c_str(),
                    profile.path().c_str()};
  }

  IconChooserState& state() { return record.state; }
  const IconChooserState& state() const { return record.state; }
  INT_PTR run(const ChooserScript& script) { return runChooser(module(), &record, script); }

  std::string profileValue(const char* key) const {
    char value[1024];
    GetPrivateProfileStringA("ICON", key, "<none>", value, sizeof value, profile.path().c_str());
    return value;
  }

  // Dialog client x of icon j of the row the record describes, stepping as the
  // painting does.
  int iconLeft(int j) const {
    int x = record.state.originX;
    for (int i = record.state.firstVisible; i < j; ++i) x += rects[i].right + 10;
    return x;
  }
  RECT placed(int j) const {
    const int x = iconLeft(j);
    return {rects[j].left + x, rects[j].top + record.state.originY, rects[j].right + x,
            rects[j].bottom + record.state.originY};
  }
};

COLORREF colourOf(const Rgbq& q) { return RGB(q[2], q[1], q[0]); }

unsigned storedBits(const IconImage& image) {
  return image.biBitCount ? image.biBitCount : fixtures::bitsForColorCount(image.colorCount);
}

// Transparent pixels in a scattered pattern, so that every row has some.
void scatterTransparency(IconImage& image) {
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x) image.mask[y * image.width + x] = (x + 2 * y) % 5 == 0;
}

IconImage image(unsigned w, unsigned h, uint8_t colorCount, int whiteAt = -1) {
  IconImage i = fixtures::makeImage(w, h, colorCount);
  if (whiteAt >= 0) i.palette[whiteAt] = {255, 255, 255, 0};
  scatterTransparency(i);
  return i;
}

// A 256-colour image whose directory entry says another colour count: drawn by
// its bitmap header's bit count.
IconImage disagreeing(unsigned w, unsigned h, uint8_t saysColours) {
  IconImage i = image(w, h, 0);
  i.colorCount = saysColours;
  i.biBitCount = 8;
  return i;
}

// The colour the chooser paints pixel (x, y) with: as the icon looks laid over
// white. A transparent pixel of 16 or 256 colours is white (the table's white
// entry, or white itself where the table has none); at 1 bit it takes index 1.
// An opaque pixel is its table entry, black past the entries the file stores.
COLORREF drawnColour(const IconImage& image, unsigned x, unsigned y) {
  if (image.transparent(x, y)) return storedBits(image) == 1 ? colourOf(image.palette[1]) : RGB(255, 255, 255);
  const unsigned index = image.pixel(x, y);
  return index < image.palette.size() ? colourOf(image.palette[index]) : RGB(0, 0, 0);
}

// Every pixel of the icon as drawn at (left, top); returns the number of wrong
// pixels and reports the first few.
int expectIconPixels(const WindowPixels& px, const IconImage& image, int left, int top, const std::string& what) {
  int wrong = 0;
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x) {
      if (!px.contains(left + static_cast<int>(x), top + static_cast<int>(y))) continue;  // clipped by the window
      const COLORREF want = drawnColour(image, x, y);
      const COLORREF got = px.at(left + static_cast<int>(x), top + static_cast<int>(y));
      if (got != want && ++wrong <= 3)
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << colourText(got) << ", not "
                      << colourText(want) << (image.transparent(x, y) ? " (transparent)" : "");
    }
  return wrong;
}

// The frame one pixel outside rect (already placed): the highlight all red;
// a plain frame black on top and left, white on bottom and right, its bottom-left
// and top-right corners white.
void expectFrame(const WindowPixels& px, const RECT& r, bool selected, const std::string& what) {
  const int l = r.left - 1, t = r.top - 1, rt = r.right, b = r.bottom;
  const COLORREF red = RGB(255, 0, 0), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  int wrong = 0;
  auto check = [&](int x, int y, COLORREF want) {
    if (!px.contains(x, y)) return;  // clipped by the window
    const COLORREF got = px.at(x, y);
    if (got != want && ++wrong <= 3)
      ADD_FAILURE() << what << ": frame pixel (" << x << ", " << y << ") is " << colourText(got) << ", not "
                    << colourText(want);
  };
  for (int x = l; x <= rt; ++x) {
    check(x, t, selected ? red : (x < rt ? black : white));
    check(x, b, selected ? red : white);
  }
  for (int y = t; y <= b; ++y) {
    check(l, y, selected ? red : (y < b ? black : white));
    check(rt, y, selected ? red : white);
  }
}

// Every pixel inside rect is the box's own background.
void expectEmptyPlace(const WindowPixels& px, const RECT& r, COLORREF background, const std::string& what) {
  int wrong = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (px.at(x, y) != background && ++wrong <= 3)
        ADD_FAILURE() << what << ": pixel (" << x - r.left << ", " << y - r.top << ") is " << colourText(px.at(x, y))
                      << ", the place should be empty";
}

// The box's background: inside the box, left of any icon of a centred row.
COLORREF boxBackground(const WindowPixels& px, HWND dialog, const IconChooserState& s) {
  const RECT box = iconsBoxRect(dialog);
  return px.at(box.left + 5, s.originY + 2);
}

// Scrolls the icons by each code in turn (as the scroll bar sends them), paints,
// and checks the first and last icons shown and the current one (-1: not checked).
struct Shown {
  int first, current, last;
};
::testing::AssertionResult scrollAndPaint(HWND dialog, const IconChooserState& s, std::initializer_list<int> codes,
                                          Shown want) {
  for (int code : codes)
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(code, 0),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ICONS_SCROLL)));
  paintNow(dialog);
  const Shown got{s.firstVisible, s.currentIndex, s.lastVisible};
  if ((want.first < 0 || got.first == want.first) && (want.current < 0 || got.current == want.current) &&
      (want.last < 0 || got.last == want.last))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "first, current, last shown: " << got.first << ", " << got.current << ", "
                                       << got.last << "; wanted " << want.first << ", " << want.current << ", "
                                       << want.last;
}

// ---------------------------------------------------------------------------
// The template.

TEST(ChooserTemplate, HoldsEveryControlWithItsClassTextStyleAndPlace) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const ExpectedItem items[] = {
      {"static", 0xffff, "An icon file may contain several icons. Choose one icon from the following pictures.", 8, 5,
       171, 20, child | SS_LEFT | WS_GROUP},
      {"button", IDC_ICONS_BOX, "Icons", 6, 24, 175, 86, child | BS_GROUPBOX},
      {"scrollbar", IDC_ICONS_SCROLL, "", 6, 98, 174, 11, child | SBS_HORZ | WS_TABSTOP},
      {"static", 0xffff, "File name:", 9, 117, 36, 8, child | SS_LEFT | WS_GROUP},
      {"edit", IDC_CHOOSER_FILE_NAME, "", 45, 117, 136, 13,
       child | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL},
      {"button", IDOK, "OK", 70, 137, 50, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP},
      {"button", IDCANCEL, "CANCEL", 129, 137, 50, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP},
  };
  const ExpectedDialog dialog = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                 0,
                                 0,
                                 189,
                                 161,
                                 "Select Icon",
                                 8,
                                 "MS Sans Serif"};
  expectTemplate(readDialogTemplate(module().handle, IDD_ICON_CHOOSER), dialog, items, std::size(items));
}

// ---------------------------------------------------------------------------
// Initialisation.

TEST(ChooserOpening, StartsAtTheHostsChoiceAndShowsTheFileName) {
  PlatformSpy spy(module().handle);
  Chooser c({image(32, 32, 16), image(16, 16, 0), image(24, 24, 2)}, 1);
  bool ran = false;
  const INT_PTR result = c.run([&](HWND dialog) {
    ran = true;
    const IconChooserState& s = c.state();
    EXPECT_EQ(s.firstVisible, 1);
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(s.reserved, -1);
    EXPECT_EQ(s.selectedIndex, 1);
    HWND scroll = GetDlgItem(dialog, IDC_ICONS_SCROLL);
    int low = -1, high = -1;
    GetScrollRange(scroll, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(GetScrollPos(scroll, SB_CTL), 1);
    char shown[MAX_PATH] = {};
    GetDlgItemTextA(dialog, IDC_CHOOSER_FILE_NAME, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), c.fileName);
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Select Icon");

    // The controls sit where the template puts them, in this dialog's units.
    RECT expectedBox = {6, 24, 6 + 175, 24 + 86};
    MapDialogRect(dialog, &expectedBox);
    const RECT box = iconsBoxRect(dialog);
    EXPECT_EQ(box.left, expectedBox.left);
    EXPECT_EQ(box.top, expectedBox.top);
    EXPECT_EQ(box.right, expectedBox.right);
    EXPECT_EQ(box.bottom, expectedBox.bottom);
    // A click in the box reaches the dialog: the group box lets mouse input through.
    POINT inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    ClientToScreen(dialog, &inside);
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_ICONS_BOX), WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)),
              HTTRANSPARENT);

    const std::vector<Call> setups = spy.callsOf(Fn::HostSetupDialog);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].args[0], reinterpret_cast<uintptr_t>(dialog));
    EXPECT_EQ(setups[0].args[1], 1u);
    pressButton(dialog, IDCANCEL);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, 0);
  // What the dialog only reads is as the host left it, and nothing after the
  // 48 bytes was touched.
  EXPECT_EQ(c.state().file, c.file.get());
  EXPECT_EQ(c.state().iconCount, 3);
  EXPECT_EQ(c.state().iconRects, c.rects.data());
  EXPECT_EQ(c.state().fileName, c.fileName.c_str());
  EXPECT_EQ(c.state().profileName, c.profile.path().c_str());
  EXPECT_TRUE(c.record.hostOwnIntact());
}

// ---------------------------------------------------------------------------
// The row.

// Narrows the "Icons" box to width pixels and paints the row afresh: the box
// of the template is wider than any icon under some fonts, and the row is laid
// out from the box's rectangle at every paint.
void narrowBox(HWND dialog, int width) {
  const RECT box = iconsBoxRect(dialog);
  MoveWindow(GetDlgItem(dialog, IDC_ICONS_BOX), box.left, box.top, width, box.bottom - box.top, TRUE);
  InvalidateRect(dialog, nullptr, TRUE);
  paintNow(dialog);
}

// The row the record reports must be the row of the rule: from firstVisible as
// many icons as fit in the box's width less 10 (at least one), centred across
// the box and, by the tallest, down the box below its top 10 pixels.
void expectRowOfTheRule(HWND dialog, const Chooser& c, const std::string& what) {
  const IconChooserState& s = c.state();
  const RECT box = iconsBoxRect(dialog);
  const int usableWidth = box.right - box.left - 10;
  const int usableHeight = box.bottom - box.top - 10;
  ASSERT_GE(s.lastVisible, s.firstVisible) << what;
  ASSERT_LT(s.lastVisible, static_cast<int>(c.rects.size())) << what;
  int used = 0, tallest = 0;
  for (int i = s.firstVisible; i <= s.lastVisible; ++i) {
    used += c.rects[i].right + 10;
    tallest = std::max<int>(tallest, c.rects[i].bottom);
  }
  const bool aloneTooWide = used > usableWidth;
  if (aloneTooWide) {  // the one icon that does not fit, drawn alone; the row stops there
    EXPECT_EQ(s.lastVisible, s.firstVisible) << what;
    used = 0;
    tallest = 0;
  }
  if (!aloneTooWide && s.lastVisible + 1 < static_cast<int>(c.rects.size())) {
    EXPECT_GT(used + c.rects[s.lastVisible + 1].right + 10, usableWidth) << what << ": the next icon would fit";
  }
  EXPECT_EQ(s.originX, box.left + (usableWidth - used) / 2 + 10) << what;
  EXPECT_EQ(s.originY, box.top + (usableHeight - tallest) / 2 + 10) << what;
}

TEST(ChooserRow, EachLayoutCaseIsReadBackFromTheRecordAndDrawnThere) {
  std::vector<IconImage> many;
  for (int i = 0; i < 10; ++i) many.push_back(image(48, 48, 16));
  struct Case {
    const char* name;
    std::vector<IconImage> images;
    int32_t selected;
    int32_t first;
    int32_t current;
    bool allFit;
    int boxWidth;  // 0: as the template makes it
  };
  const Case cases[] = {
      {"all fit", {image(16, 16, 16), image(32, 32, 0), image(48, 48, 2)}, 0, 0, 0, true, 0},
      {"all fit, from the last", {image(16, 16, 16), image(32, 32, 0), image(48, 48, 2)}, 2, 2, 2, true, 0},
      {"more than fit", many, 0, 0, 0, false, 0},
      {"more than fit, from the middle", many, 4, 4, 4, false, 0},
      {"more than fit, narrow box", many, 1, 1, 1, false, 140},
      {"wider than the box at firstVisible",
       {image(32, 32, 16), image(255, 24, 16), image(32, 32, 16)},
       1,
       1,
       1,
       false,
       200},
      {"choice past the end", {image(16, 16, 16), image(32, 32, 0), image(48, 48, 2)}, 9, 2, 2, true, 0},
      {"choice below 0", {image(16, 16, 16), image(32, 32, 0), image(48, 48, 2)}, -3, 0, 0, true, 0},
  };
  for (const Case& k : cases) {
    PlatformSpy spy(module().handle);
    Chooser c(k.images, k.selected);
    c.run([&](HWND dialog) {
      if (k.boxWidth) {
        narrowBox(dialog, k.boxWidth);
        spy.clearLog();  // only the paints of the narrow box count below
        InvalidateRect(dialog, nullptr, TRUE);
        paintNow(dialog);
      }
      const IconChooserState& s = c.state();
      EXPECT_EQ(s.firstVisible, k.first) << k.name;
      EXPECT_EQ(s.currentIndex, k.current) << k.name;
      if (k.allFit) {
        EXPECT_EQ(s.lastVisible, static_cast<int>(c.rects.size()) - 1) << k.name;
      } else {
        EXPECT_LT(s.lastVisible, static_cast<int>(c.rects.size()) - 1) << k.name;
      }
      expectRowOfTheRule(dialog, c, k.name);

      // Drawn where the record says: every icon of the row and no other.
      const WindowPixels px = WindowPixels::client(dialog);
      const RECT box = iconsBoxRect(dialog);
      for (int j = s.firstVisible; j <= s.lastVisible; ++j) {
        const std::string what = std::string(k.name) + ", icon " + std::to_string(j);
        // The box's own frame is drawn over an icon that reaches across it.
        if (c.placed(j).right + 1 >= box.right - 2) continue;
        expectIconPixels(px, c.images[j], c.iconLeft(j), s.originY, what);
        expectFrame(px, c.placed(j), j == s.currentIndex, what);
      }
      for (const Call& draw : spy.callsOf(Fn::SetDIBitsToDevice)) {
        const int x = static_cast<int>(draw.args[0]);
        bool inRow = false;
        for (int j = s.firstVisible; j <= s.lastVisible; ++j) inRow |= x == c.iconLeft(j);
        EXPECT_TRUE(inRow) << k.name << ": an icon drawn at x " << x << " outside the row";
        EXPECT_EQ(static_cast<int>(draw.args[1]), s.originY) << k.name;
      }
      pressButton(dialog, IDOK);
    });
    EXPECT_TRUE(spy.liveGdiObjects().empty()) << k.name;
    EXPECT_TRUE(spy.liveBlocks().empty()) << k.name;
    EXPECT_EQ(spy.outstandingLocks(), 0) << k.name;
  }
}

TEST(ChooserRow, AnIconWiderThanTheBoxIsDrawnAloneReachingPastTheBox) {
  Chooser c({image(32, 32, 16), image(255, 24, 16), image(32, 32, 16)}, 1);
  c.run([&](HWND dialog) {
    narrowBox(dialog, 200);
    const IconChooserState& s = c.state();
    const RECT box = iconsBoxRect(dialog);
    ASSERT_EQ(s.lastVisible, 1);
    EXPECT_EQ(s.originX, box.left + (box.right - box.left - 10) / 2 + 10);  // from the middle of the box
    const WindowPixels px = WindowPixels::client(dialog);
    ASSERT_GT(px.width(), box.right + 2);
    const int x = box.right + 2 - s.originX;  // a column of the icon right of the box
    const COLORREF want = drawnColour(c.images[1], x, 5);
    EXPECT_EQ(px.at(box.right + 2, s.originY + 5), want);
    pressButton(dialog, IDOK);
  });
}

TEST(ChooserRow, ARecordWithNoIconsOpensDrawsNothingAndKeepsTheChoice) {
  PlatformSpy spy(module().handle);
  Chooser c({}, 4);
  c.state().iconRects = nullptr;
  const INT_PTR result = c.run([&](HWND dialog) {
    EXPECT_EQ(c.state().lastVisible, -1);
    for (int code = SB_LINELEFT; code <= SB_RIGHT; ++code)
      EXPECT_EQ(module().ViewIconProc(dialog, WM_HSCROLL, MAKEWPARAM(code, 3), 0), 1) << "code " << code;
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.state().originX, c.state().originY));
    paintNow(dialog);
    EXPECT_EQ(c.state().currentIndex, 4);
    pressButton(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(spy.calls(Fn::SetDIBitsToDevice), 0);
  EXPECT_EQ(spy.calls(Fn::CreatePen), 0);
  EXPECT_EQ(c.state().selectedIndex, 4);
  EXPECT_EQ(c.profileValue("Entry"), "4");
}

// ---------------------------------------------------------------------------
// Scrolling.

TEST(ChooserScroll, EveryCodeMovesTheHighlightAndTheRowAndRepaintsTheBox) {
  std::vector<IconImage> images;
  for (int i = 0; i < 10; ++i) images.push_back(image(48, 48, i % 2 ? 16 : 0));
  Chooser c(images, 0);
  const int n = 10;
  c.run([&](HWND dialog) {
    IconChooserState& s = c.state();
    const int perRow = s.lastVisible - s.firstVisible + 1;
    ASSERT_GE(perRow, 3) << "the box holds too few icons for these steps";
    ASSERT_LT(perRow, n - 2) << "the box holds too many icons for these steps";
    HWND scroll = GetDlgItem(dialog, IDC_ICONS_SCROLL);
    const RECT box = iconsBoxRect(dialog);

    struct Step {
      const char* name;
      int code, pos;
      int current, first;
    };
    std::vector<Step> steps = {
        {"line left at icon 0", SB_LINELEFT, 0, 0, 0},
        {"page left at icon 0", SB_PAGELEFT, 0, 0, 0},
    };
    for (int i = 1; i < perRow; ++i) steps.push_back({"line right inside the row", SB_LINERIGHT, 0, i, 0});
    const std::vector<Step> more = {
        {"line right from the last drawn icon", SB_LINERIGHT, 0, perRow, 1},
        {"page right from the last drawn icon", SB_PAGERIGHT, 0, perRow + 1, 2},
        {"page left inside the row", SB_PAGELEFT, 0, perRow, 2},
        {"thumb track before the row", SB_THUMBTRACK, 0, 0, 0},
        {"thumb track inside the row", SB_THUMBTRACK, 2, 2, 0},
        {"line left inside the row", SB_LINELEFT, 0, 1, 0},
        {"thumb position at the end", SB_THUMBPOSITION, n - 1, n - 1, n - 1},
        {"line right on the last icon", SB_LINERIGHT, 0, n - 1, n - 1},
        {"line left off the row's start", SB_LINELEFT, 0, n - 2, n - 2},
        {"to the left end", SB_LEFT, 0, 0, 0},
        {"to the right end", SB_RIGHT, 0, n - 1, n - 1},
        {"thumb track past the row", SB_THUMBTRACK, 4, 4, 4},
        {"end of scrolling", SB_ENDSCROLL, 0, 4, 4},
    };
    steps.insert(steps.end(), more.begin(), more.end());

    for (const Step& step : steps) {
      const bool moves = step.code <= SB_RIGHT;
      const INT_PTR handled =
          module().ViewIconProc(dialog, WM_HSCROLL, MAKEWPARAM(step.code, step.pos), reinterpret_cast<LPARAM>(scroll));
      EXPECT_EQ(handled, moves ? 1 : 0) << step.name;
      RECT pending{};
      const BOOL anything = GetUpdateRect(dialog, &pending, FALSE);
      if (moves) {
        EXPECT_TRUE(anything && EqualRect(&pending, &box)) << step.name << ": the box is to be repainted";
      } else {
        EXPECT_FALSE(anything) << step.name << ": nothing is to be repainted";
      }
      EXPECT_EQ(GetScrollPos(scroll, SB_CTL), step.current) << step.name;
      paintNow(dialog);
      EXPECT_EQ(s.currentIndex, step.current) << step.name;
      EXPECT_EQ(s.firstVisible, step.first) << step.name;
      expectRowOfTheRule(dialog, c, step.name);
      if (s.currentIndex >= s.firstVisible && s.currentIndex <= s.lastVisible)
        expectFrame(WindowPixels::client(dialog), c.placed(s.currentIndex), true, step.name);
    }
    // After SB_RIGHT the last icon was the only one shown.
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), reinterpret_cast<LPARAM>(scroll));
    paintNow(dialog);
    EXPECT_EQ(s.firstVisible, n - 1);
    EXPECT_EQ(s.lastVisible, n - 1);
    pressButton(dialog, IDOK);
  });
  EXPECT_EQ(c.state().selectedIndex, n - 1);
}

// ---------------------------------------------------------------------------
// Clicking.

TEST(ChooserClick, MovesTheHighlightAtOnceOnlyWhenAnotherIconIsHit) {
  PlatformSpy spy(module().handle);
  Chooser c({image(16, 16, 16), image(32, 32, 0), image(24, 24, 2), image(48, 48, 16)}, 0);
  c.run([&](HWND dialog) {
    IconChooserState& s = c.state();
    ASSERT_EQ(s.lastVisible, 3);
    HWND scroll = GetDlgItem(dialog, IDC_ICONS_SCROLL);
    auto clickAt = [&](int x, int y) {
      return module().ViewIconProc(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    };
    const RECT r0 = c.placed(0), r1 = c.placed(1), r2 = c.placed(2), r3 = c.placed(3);

    struct Click {
      const char* name;
      int x, y;
      int current;
    };
    const Click clicks[] = {
        {"inside icon 2", (r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2, 2},
        {"the highlighted icon", r2.left + 1, r2.top + 1, 2},
        {"between icons 0 and 1", r0.right + 4, r0.top + 4, 2},
        {"below the short icon 0", r0.left + 4, r0.bottom + 4, 2},
        {"the right edge of icon 3 (outside)", r3.right, r3.top + 4, 2},
        {"the bottom edge of icon 3 (outside)", r3.left + 4, r3.bottom, 2},
        {"the top-left pixel of icon 1", r1.left, r1.top, 1},
        {"the bottom-right pixel of icon 3", r3.right - 1, r3.bottom - 1, 3},
        {"the top-left pixel of icon 0", r0.left, r0.top, 0},
    };
    int previous = 0;
    for (const Click& k : clicks) {
      const int pensBefore = spy.calls(Fn::CreatePen);
      EXPECT_EQ(clickAt(k.x, k.y), 0) << k.name;
      EXPECT_EQ(s.currentIndex, k.current) << k.name;
      // No repaint: the two frames are drawn at once, and the thumb stays.
      EXPECT_FALSE(GetUpdateRect(dialog, nullptr, FALSE)) << k.name;
      EXPECT_EQ(GetScrollPos(scroll, SB_CTL), 0) << k.name;
      const WindowPixels px = WindowPixels::client(dialog);
      if (k.current != previous) {
        EXPECT_EQ(spy.calls(Fn::CreatePen) - pensBefore, 3) << k.name << ": one red pen, one black, one white";
        expectFrame(px, c.placed(k.current), true, k.name);
        expectFrame(px, c.placed(previous), false, k.name);
      } else {
        EXPECT_EQ(spy.calls(Fn::CreatePen), pensBefore) << k.name << ": nothing is drawn";
      }
      for (int j = 0; j <= 3; ++j) expectIconPixels(px, c.images[j], c.iconLeft(j), s.originY, k.name);
      previous = k.current;
    }
    // The click goes through the dialog's own window procedure as well.
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r1.left + 2, r1.top + 2));
    EXPECT_EQ(s.currentIndex, 1);
    // The next scroll step starts from the clicked icon.
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(scroll));
    EXPECT_EQ(s.currentIndex, 2);
    EXPECT_EQ(GetScrollPos(scroll, SB_CTL), 2);
    pressButton(dialog, IDOK);
  });
  EXPECT_EQ(c.state().selectedIndex, 2);
  EXPECT_TRUE(spy.liveGdiObjects().empty());
}

// ---------------------------------------------------------------------------
// Closing.

TEST(ChooserClose, OkAndCancelWriteTheNameAndTheEntryIntoTheHostsProfile) {
  struct Case {
    const char* name;
    int button;
    int32_t selected;
    int rightSteps;
    INT_PTR result;
    int32_t selectedAfter;
    const char* entry;
  };
  const Case cases[] = {
      {"OK at once", IDOK, 1, 0, 1, 1, "1"},
      {"OK after moving", IDOK, 1, 2, 1, 3, "3"},
      {"Cancel after moving", IDCANCEL, 1, 2, 0, 1, "1"},
      {"Cancel with a choice below 0", IDCANCEL, -1, 1, 0, -1, "-1"},
      {"OK with a choice below 0", IDOK, -1, 0, 1, 0, "0"},
      {"OK with a choice past the end", IDOK, 12, 0, 1, 4, "4"},
  };
  for (const Case& k : cases) {
    PlatformSpy spy(module().handle);
    Chooser c({image(16, 16, 16), image(16, 16, 0), image(16, 16, 2), image(16, 16, 16), image(16, 16, 16)},
              k.selected);
    // What the profile held before: another section stays, a stale entry goes.
    WritePrivateProfileStringA("Other", "keep", "yes", c.profile.path().c_str());
    WritePrivateProfileStringA("ICON", "Entry", "99", c.profile.path().c_str());
    bool stayedOpen = false;
    const INT_PTR result = c.run([&](HWND dialog) {
      HWND scroll = GetDlgItem(dialog, IDC_ICONS_SCROLL);
      for (int i = 0; i < k.rightSteps; ++i)
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(scroll));
      // Commands of other controls are not the dialog's business.
      EXPECT_EQ(module().ViewIconProc(dialog, WM_COMMAND, MAKEWPARAM(IDC_CHOOSER_FILE_NAME, EN_SETFOCUS), 0), 0);
      stayedOpen = IsWindowVisible(dialog) != FALSE;
      spy.clearLog();
      pressButton(dialog, k.button);
    });
    EXPECT_TRUE(stayedOpen) << k.name;
    EXPECT_EQ(result, k.result) << k.name;
    EXPECT_EQ(c.state().selectedIndex, k.selectedAfter) << k.name;
    EXPECT_EQ(c.profileValue("NAME"), c.fileName) << k.name;
    EXPECT_EQ(c.profileValue("Entry"), k.entry) << k.name;
    char kept[8] = {};
    GetPrivateProfileStringA("Other", "keep", "", kept, sizeof kept, c.profile.path().c_str());
    EXPECT_STREQ(kept, "yes") << k.name;

    const std::vector<Call> writes = spy.callsOf(Fn::WritePrivateProfileStringA);
    ASSERT_EQ(writes.size(), 2u) << k.name;
    EXPECT_STREQ(reinterpret_cast<const char*>(writes[0].args[0]), "ICON");
    EXPECT_STREQ(reinterpret_cast<const char*>(writes[0].args[1]), "NAME");
    EXPECT_STREQ(reinterpret_cast<const char*>(writes[1].args[0]), "ICON");
    EXPECT_STREQ(reinterpret_cast<const char*>(writes[1].args[1]), "Entry");
    EXPECT_TRUE(c.record.hostOwnIntact()) << k.name;
  }
}

TEST(ChooserClose, NamesAreCopiedBoundedAndNoProfileMeansNoWrite) {
  {
    // A file name longer than any path: the profile gets its first 259 characters.
    Chooser c({image(16, 16, 16)}, 0);
    const std::string longName(400, 'n');
    c.state().fileName = longName.c_str();
    c.run([&](HWND dialog) { pressButton(dialog, IDOK); });
    EXPECT_EQ(c.profileValue("NAME"), std::string(MAX_PATH - 1, 'n'));
  }
  {
    // No profile file named: nothing is written anywhere, and the dialog closes.
    PlatformSpy spy(module().handle);
    Chooser c({image(16, 16, 16)}, 0);
    c.state().profileName = nullptr;
    c.state().fileName = nullptr;
    const INT_PTR result = c.run([&](HWND dialog) { pressButton(dialog, IDOK); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(spy.calls(Fn::WritePrivateProfileStringA), 0);
  }
}

// ---------------------------------------------------------------------------
// Painting.

// The blocks the chooser allocates for an indexed icon, in order: the block
// read from the file (40 + 4 N + 2 H S bytes, S by the chooser's formulas), and,
// for one drawn over white, its 24-bit bitmap (40 + H rows of 3 W padded to 4).
std::vector<uintptr_t> indexedBlocks(const IconImage& image, bool overWhite) {
  const unsigned bits = storedBits(image), w = image.width, h = image.height;
  const unsigned row = bits == 1 ? (w + 31) / 32 * 4 : bits == 4 ? ((w + 1) / 2 + 3) / 4 * 4 : (w + 3) / 4 * 4;
  std::vector<uintptr_t> sizes = {40 + 4 * (1u << bits) + 2 * h * row};
  if (overWhite) sizes.push_back(40 + ((3 * w + 3) & ~3u) * h);
  return sizes;
}

TEST(ChooserPaint, IconsOfEveryDepthWithTheirTransparentPixelsWhite) {
  PlatformSpy spy(module().handle);
  const std::vector<IconImage> images = {
      image(32, 32, 16, 5),     // 16 colours with a white entry: transparent in 5
      image(24, 24, 16),        // 16 colours without white: drawn over white
      image(32, 32, 0),         // 256 colours without white: drawn over white
      image(16, 16, 0, 100),    // 256 colours with a white entry at 100
      image(24, 20, 2),         // black and white: transparent pixels take index 1
      disagreeing(20, 20, 16),  // says 16 colours, stores 8 bits: drawn at 8 bits
      [] {                      // colour count 8 with 4-bit pixels: drawn as 16 colours
        IconImage i = image(16, 16, 8);
        i.biBitCount = 4;
        return i;
      }(),
  };
  const bool overWhite[] = {false, true, true, false, false, true, true};
  Chooser c(images, 0);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    for (int i = 0; i < 2; ++i)
      SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ICONS_SCROLL)));
    spy.clearLog();
    ASSERT_TRUE(scrollAndPaint(dialog, s, {}, {0, 2, 6}));
    const WindowPixels px = WindowPixels::client(dialog);
    for (int j = 0; j < 7; ++j) {
      const std::string what = "icon " + std::to_string(j);
      EXPECT_EQ(expectIconPixels(px, c.images[j], c.iconLeft(j), s.originY, what), 0) << what;
      expectFrame(px, c.placed(j), j == 2, what);
    }
    // An icon with a white entry, or of 2 colours, takes its one block as it
    // always did; one drawn over white a second block for its bitmap. Each icon
    // is drawn once, at its place and size.
    std::vector<uintptr_t> want;
    for (int j = 0; j < 7; ++j) {
      const std::vector<uintptr_t> blocks = indexedBlocks(images[j], overWhite[j]);
      want.insert(want.end(), blocks.begin(), blocks.end());
    }
    std::vector<uintptr_t> got;
    for (const Call& a : spy.callsOf(Fn::GlobalAlloc)) got.push_back(a.args[1]);
    EXPECT_EQ(got, want);
    const std::vector<Call> draws = spy.callsOf(Fn::SetDIBitsToDevice);
    ASSERT_EQ(draws.size(), 7u);
    for (int j = 0; j < 7; ++j) {
      EXPECT_EQ(static_cast<int>(draws[j].args[0]), c.iconLeft(j)) << j;
      EXPECT_EQ(draws[j].args[2], images[j].width) << j;
      EXPECT_EQ(draws[j].args[3], images[j].height) << j;
    }
    pressButton(dialog, IDOK);
  });

  // Every pen created was selected, the previous object selected back, and deleted.
  const std::vector<Call>& log = spy.log();
  int red = 0, black = 0, white = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].fn != Fn::CreatePen) continue;
    EXPECT_EQ(log[i].args[0], uintptr_t(PS_SOLID));
    EXPECT_EQ(log[i].args[1], 1u);
    const COLORREF colour = static_cast<COLORREF>(log[i].args[2]);
    red += colour == RGB(255, 0, 0);
    black += colour == RGB(0, 0, 0);
    white += colour == RGB(255, 255, 255);
    const uintptr_t pen = log[i].result;
    ASSERT_LT(i + 3, log.size());
    ASSERT_EQ(log[i + 1].fn, Fn::SelectObject);
    EXPECT_EQ(log[i + 1].args[1], pen);
    const uintptr_t previous = log[i + 1].result;
    ASSERT_EQ(log[i + 2].fn, Fn::SelectObject);
    EXPECT_EQ(log[i + 2].args[0], log[i + 1].args[0]);
    EXPECT_EQ(log[i + 2].args[1], previous);
    ASSERT_EQ(log[i + 3].fn, Fn::DeleteObject);
    EXPECT_EQ(log[i + 3].args[0], pen);
  }
  EXPECT_GE(red, 1);
  EXPECT_EQ(black, 6 * red) << "six plain frames for each highlight frame in every paint";
  EXPECT_EQ(white, black);
  EXPECT_TRUE(spy.liveGdiObjects().empty());
  EXPECT_TRUE(spy.liveBlocks().empty());
  EXPECT_EQ(spy.outstandingLocks(), 0);
}

// Tables as long as biClrUsed says, with white among their entries (drawn from
// the file's bitmap) or without (drawn over white); indices past the table are
// black. A 256-colour icon without white but with no transparent pixel is drawn
// from its own bitmap, in one block, as it always was.
TEST(ChooserPaint, ShortenedTablesAndTablesWithoutWhiteAreDrawnAsTheyLookOnWhite) {
  auto shortened = [](IconImage i, uint32_t used, int whiteAt) {
    i.biClrUsed = used;
    i.palette.resize(used);
    if (whiteAt >= 0) i.palette[whiteAt] = {255, 255, 255, 0};
    return i;
  };
  IconImage opaque = fixtures::makeImage(20, 20, 0);
  const std::vector<IconImage> images = {shortened(image(24, 24, 0), 5, -1), shortened(image(24, 24, 0), 5, 3),
                                         shortened(image(21, 17, 16), 3, -1), shortened(image(16, 16, 16), 9, 8),
                                         opaque};
  const bool overWhite[] = {true, false, true, false, false};
  PlatformSpy spy(module().handle);
  Chooser c(images, 0);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    spy.clearLog();
    InvalidateRect(dialog, nullptr, TRUE);
    paintNow(dialog);
    ASSERT_EQ(s.lastVisible, 4);
    const WindowPixels px = WindowPixels::client(dialog);
    for (int j = 0; j < 5; ++j) {
      const std::string what = "icon " + std::to_string(j);
      EXPECT_EQ(expectIconPixels(px, c.images[j], c.iconLeft(j), s.originY, what), 0) << what;
      expectFrame(px, c.placed(j), j == 0, what);
    }
    std::vector<uintptr_t> want;
    for (int j = 0; j < 5; ++j) {
      const std::vector<uintptr_t> blocks = indexedBlocks(images[j], overWhite[j]);
      want.insert(want.end(), blocks.begin(), blocks.end());
    }
    std::vector<uintptr_t> got;
    for (const Call& a : spy.callsOf(Fn::GlobalAlloc)) got.push_back(a.args[1]);
    EXPECT_EQ(got, want);

    // The bitmap's block not had, or not locked: that place stays empty, the
    // others are drawn, and every block of the paint is freed and unlocked.
    const COLORREF background = boxBackground(px, dialog, s);
    const struct {
      const char* name;
      Fn fn;
    } faults[] = {{"no block for the bitmap", Fn::GlobalAlloc}, {"the bitmap's block not locked", Fn::GlobalLock}};
    for (const auto& f : faults) {
      spy.clearLog();
      spy.failNth(f.fn, 2);  // the first icon's second block
      InvalidateRect(dialog, nullptr, TRUE);
      paintNow(dialog);
      spy.clearFaults();
      const WindowPixels faulty = WindowPixels::client(dialog);
      expectEmptyPlace(faulty, c.placed(0), background, f.name);
      for (int j = 1; j < 5; ++j)
        EXPECT_EQ(expectIconPixels(faulty, c.images[j], c.iconLeft(j), s.originY, f.name), 0) << f.name << ", " << j;
      EXPECT_EQ(spy.callsOf(Fn::SetDIBitsToDevice).size(), 4u) << f.name;
      EXPECT_TRUE(spy.liveBlocks().empty()) << f.name;
      EXPECT_EQ(spy.outstandingLocks(), 0) << f.name;
    }
    pressButton(dialog, IDOK);
  });
  EXPECT_EQ(spy.leftovers(), "");
  EXPECT_TRUE(spy.reports().empty());
}

TEST(ChooserPaint, ImagesTheChooserDoesNotDrawLeaveTheirPlaceEmptyButFramed) {
  IconImage trueColour = image(24, 24, 0);
  trueColour.biBitCount = 32;
  trueColour.palette.clear();
  IconImage longHeader = image(24, 24, 16);
  longHeader.biSize = 108;
  IconImage unknownCount = image(24, 24, 16);
  unknownCount.colorCount = 5;
  unknownCount.biBitCount = 0;
  std::vector<IconImage> images = {image(24, 24, 16), trueColour, longHeader, unknownCount, image(16, 16, 0)};
  std::vector<uint8_t> bytes = fixtures::buildIcon(images);
  bytes[images[3].imageOffset + 14] = 0;  // the stored bit count says nothing: the colour count 5 decides
  bytes[images[1].imageOffset + 16] = 7;  // a compression no reader knows: not even true colour draws it
  PlatformSpy spy(module().handle);
  Chooser c(bytes, images, 0);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    ASSERT_EQ(s.lastVisible, 4);
    const WindowPixels px = WindowPixels::client(dialog);
    const COLORREF background = boxBackground(px, dialog, s);
    const char* names[] = {"16 colours", "true colour, unknown compression", "header of 108 bytes", "colour count 5",
                           "256 colours"};
    for (int j = 0; j < 5; ++j) {
      expectFrame(px, c.placed(j), j == 0, names[j]);
      if (j == 0 || j == 4)
        expectIconPixels(px, c.images[j], c.iconLeft(j), s.originY, names[j]);
      else
        expectEmptyPlace(px, c.placed(j), background, names[j]);
    }
    pressButton(dialog, IDOK);
  });
  EXPECT_TRUE(spy.liveBlocks().empty());
}

TEST(ChooserPaint, EntriesThatCannotBeReadOrBlocksThatCannotBeHadDrawNothing) {
  std::vector<IconImage> images = {image(24, 24, 16), image(24, 24, 16), image(24, 24, 0)};
  std::vector<uint8_t> bytes = fixtures::buildIcon(images);
  auto setOffset = [](std::vector<uint8_t>& file, int entry, uint32_t offset) {
    for (int b = 0; b < 4; ++b) file[6 + 16 * entry + 12 + b] = static_cast<uint8_t>(offset >> (8 * b));
  };
  // Entry 1's image is said to lie beyond the end of the file, entry 2's past
  // anything a seek can reach.
  setOffset(bytes, 1, static_cast<uint32_t>(bytes.size()) + 5000);
  setOffset(bytes, 2, 0xfffffff0u);
  // A directory cut short: entry 0 points past the end, entry 1 has 7 bytes.
  std::vector<uint8_t> cutDirectory(bytes.begin(), bytes.begin() + 6 + 16 + 7);
  setOffset(cutDirectory, 0, 4000);

  struct Case {
    const char* name;
    const std::vector<uint8_t>* file;
    int icons;
    bool allocationFails;
    bool firstDrawn;
  };
  const Case cases[] = {
      {"unreadable images", &bytes, 3, false, true},
      {"no memory for any block", &bytes, 3, true, false},
      {"a directory cut short", &cutDirectory, 2, false, false},
  };
  for (const Case& k : cases) {
    PlatformSpy spy(module().handle);
    if (k.allocationFails) spy.failEvery(Fn::GlobalAlloc);
    Chooser c(*k.file, std::vector<IconImage>(images.begin(), images.begin() + k.icons), 0);
    c.run([&](HWND dialog) {
      const IconChooserState& s = c.state();
      ASSERT_EQ(s.lastVisible, k.icons - 1) << k.name;
      const WindowPixels px = WindowPixels::client(dialog);
      const COLORREF background = boxBackground(px, dialog, s);
      for (int j = 0; j < k.icons; ++j) {
        const std::string what = std::string(k.name) + ", icon " + std::to_string(j);
        expectFrame(px, c.placed(j), j == 0, what);
        if (j == 0 && k.firstDrawn)
          expectIconPixels(px, c.images[0], c.iconLeft(0), s.originY, what);
        else
          expectEmptyPlace(px, c.placed(j), background, what);
      }
      pressButton(dialog, IDOK);
    });
    EXPECT_EQ(spy.calls(Fn::SetDIBitsToDevice) > 0, k.firstDrawn) << k.name;
    EXPECT_TRUE(spy.liveBlocks().empty()) << k.name;
    EXPECT_EQ(spy.outstandingLocks(), 0) << k.name;
    EXPECT_TRUE(spy.liveGdiObjects().empty()) << k.name;
  }
}

TEST(ChooserPaint, AnImageCutShortIsDrawnFromZerosWhereTheFileEnds) {
  std::vector<IconImage> images = {image(16, 16, 16), image(16, 16, 16)};
  std::vector<uint8_t> bytes = fixtures::buildIcon(images);
  // The last image keeps its header, colour table and the bottom 8 of its 16
  // stored rows (8 bytes each): its top rows and its whole mask are missing.
  bytes.resize(images[1].imageOffset + 40 + 64 + 8 * 8);
  Chooser c(bytes, images, 0);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    const WindowPixels px = WindowPixels::client(dialog);
    const IconImage& cut = c.images[1];
    const int left = c.iconLeft(1);
    int wrong = 0;
    for (unsigned y = 0; y < 16; ++y)
      for (unsigned x = 0; x < 16; ++x) {
        // Missing rows are index 0; with no mask every pixel is opaque.
        const COLORREF want = colourOf(cut.palette[y < 8 ? 0 : cut.pixel(x, y)]);
        if (px.at(left + x, s.originY + y) != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << colourText(px.at(left + x, s.originY + y))
                        << ", not " << colourText(want);
      }
    expectIconPixels(px, c.images[0], c.iconLeft(0), s.originY, "the whole icon");
    pressButton(dialog, IDOK);
  });
}

// ---------------------------------------------------------------------------
// True-colour and PNG icons: decoded, laid over white and drawn in their place,
// as much of them as the place holds.

// An RGBA picture, top row first.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<fixtures::Rgba> pixels;
};

// Laying over white, worked out here on its own.
Picture overWhite(Picture p) {
  for (fixtures::Rgba& q : p.pixels) {
    const unsigned a = q[3];
    for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>((q[c] * a + 255 * (255 - a) + 127) / 255);
    q[3] = 255;
  }
  return p;
}

Picture pictureOf(const fixtures::DibImage& image) {
  return {image.width, image.height, fixtures::expectedRgba(image)};
}

Picture pictureOf(const fixtures::PngRecipe& r) {
  Picture p{r.width, r.height, {}};
  for (size_t i = 0; i < size_t{r.width} * r.height; ++i)
    p.pixels.push_back({static_cast<uint8_t>(r.samples[4 * i]), static_cast<uint8_t>(r.samples[4 * i + 1]),
                        static_cast<uint8_t>(r.samples[4 * i + 2]), static_cast<uint8_t>(r.samples[4 * i + 3])});
  return p;
}

// Entry index's image as the module's core decodes it, laid over white by the
// core: what the chooser must have drawn.
Picture coreOverWhite(const std::vector<uint8_t>& file, int index) {
  const uint32_t offset = vuzazo::loadU32(file.data() + 6 + 16 * index + 12);
  vuzazo::BufferSource source(file.data(), file.size());
  vuzazo::TrueColourPlan plan;
  Picture p;
  if (vuzazo::probeTrueColour(source, offset, &plan) != vuzazo::ImageStatus::Ok) return p;
  std::vector<uint8_t> work(plan.workBytes + 1);
  std::vector<uint8_t> rgba(size_t{plan.width} * plan.height * 4);
  const vuzazo::PictureView view{rgba.data(), plan.width, plan.height};
  if (vuzazo::decodeTrueColour(source, offset, plan, work.data(), plan.workBytes, view) != vuzazo::ImageStatus::Ok)
    return p;
  vuzazo::layOverWhite(view);
  p.width = plan.width;
  p.height = plan.height;
  for (size_t i = 0; i < rgba.size(); i += 4) p.pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
  return p;
}

// The place of icon j drawn from the picture's top-left, as much of it as the
// place holds; the rest of the place empty. Returns the number of wrong pixels.
int expectTrueColourPixels(const WindowPixels& px, const Picture& picture, const RECT& place, COLORREF background,
                           const std::string& what) {
  int wrong = 0;
  for (int y = place.top; y < place.bottom; ++y)
    for (int x = place.left; x < place.right; ++x) {
      if (!px.contains(x, y)) continue;
      const uint32_t ix = static_cast<uint32_t>(x - place.left), iy = static_cast<uint32_t>(y - place.top);
      COLORREF want = background;
      if (ix < picture.width && iy < picture.height) {
        const fixtures::Rgba& q = picture.pixels[iy * picture.width + ix];
        want = RGB(q[0], q[1], q[2]);
      }
      if (px.at(x, y) != want && ++wrong <= 3)
        ADD_FAILURE() << what << ": pixel (" << ix << ", " << iy << ") is " << colourText(px.at(x, y)) << ", not "
                      << colourText(want);
    }
  return wrong;
}

fixtures::PngRecipe rgbaRecipe(uint32_t w, uint32_t h, uint32_t seed) {
  fixtures::PngRecipe r = fixtures::pngRecipe(w, h, fixtures::kPngRgbaType, 8);
  fixtures::fillPngSamples(r, seed);
  return r;
}

TEST(ChooserTrueColour, EachKindIsDrawnAsTheCoreDecodesItOverWhiteAndBrokenOrSizeZeroStaysEmpty) {
  fixtures::DibImage soft = fixtures::makeDib(32, 32, fixtures::DibKind::Rgb32Alpha);
  fixtures::DibImage masked = fixtures::makeDib(24, 24, fixtures::DibKind::Rgb24);
  masked.mask = fixtures::checkerMask(24, 24);
  const fixtures::PngRecipe png48 = rgbaRecipe(48, 48, 4);
  const fixtures::PngRecipe png256 = rgbaRecipe(256, 256, 5);
  std::vector<uint8_t> broken = fixtures::writePng(rgbaRecipe(32, 32, 6));
  broken[broken.size() / 2] ^= 0x5a;  // inside the image data: its CRC no longer holds

  const std::vector<fixtures::IconEntry> entries = {
      fixtures::entryFor(soft),
      fixtures::entryFor(masked),
      fixtures::pngEntry(fixtures::writePng(png48), 48, 48),
      fixtures::pngEntry(fixtures::writePng(png256), 256, 256),  // bWidth and bHeight 0
      fixtures::pngEntry(broken, 32, 32),
      fixtures::entryFor(image(16, 16, 16)),
  };
  const std::vector<uint8_t> bytes = fixtures::buildIconFile(entries);
  ASSERT_EQ(entries[3].width, 0);
  // What the chooser must draw, each known here on its own as well as by the core.
  const Picture expected[] = {overWhite(pictureOf(soft)), overWhite(pictureOf(masked)), overWhite(pictureOf(png48))};
  for (int j = 0; j < 3; ++j) {
    const Picture core = coreOverWhite(bytes, j);
    ASSERT_EQ(core.width, expected[j].width) << "icon " << j;
    EXPECT_TRUE(core.pixels == expected[j].pixels) << "icon " << j << ": the core decodes another picture";
  }

  PlatformSpy spy(module().handle);
  spy.guardWorkingBlocks();
  Chooser c(Chooser::ByDirectory{}, entries, 0);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    ASSERT_EQ(s.lastVisible, 5);
    spy.clearLog();
    InvalidateRect(dialog, nullptr, TRUE);
    paintNow(dialog);
    const WindowPixels px = WindowPixels::client(dialog);
    const COLORREF background = boxBackground(px, dialog, s);
    const char* names[] = {"32 bits, soft alpha",  "24 bits with a mask", "PNG 48",
                           "PNG 256, directory 0", "broken PNG",          "16 colours"};
    for (int j = 0; j < 6; ++j) {
      expectFrame(px, c.placed(j), j == 0, names[j]);
      if (j < 3)
        EXPECT_EQ(expectTrueColourPixels(px, coreOverWhite(bytes, j), c.placed(j), background, names[j]), 0)
            << names[j];
      else if (j < 5)
        expectEmptyPlace(px, c.placed(j), background, names[j]);
    }
    IconImage indexed = image(16, 16, 16);
    EXPECT_EQ(expectIconPixels(px, indexed, c.iconLeft(5), s.originY, names[5]), 0);

    // One paint: a draw for each of the three and the indexed icon, each at its
    // place and of its size; a block for each of the three and for the broken PNG
    // (which probes well and fails in decoding), two for the indexed icon (its
    // table has no white: the bitmap drawn over white has a block of its own),
    // all movable and zero-filled.
    const std::vector<Call> draws = spy.callsOf(Fn::SetDIBitsToDevice);
    ASSERT_EQ(draws.size(), 4u);
    const int drawn[] = {0, 1, 2, 5};
    for (int k = 0; k < 4; ++k) {
      const RECT place = c.placed(drawn[k]);
      EXPECT_EQ(static_cast<int>(draws[k].args[0]), place.left) << names[drawn[k]];
      EXPECT_EQ(static_cast<int>(draws[k].args[1]), place.top) << names[drawn[k]];
      EXPECT_EQ(static_cast<LONG>(draws[k].args[2]), place.right - place.left) << names[drawn[k]];
      EXPECT_EQ(static_cast<LONG>(draws[k].args[3]), place.bottom - place.top) << names[drawn[k]];
    }
    const std::vector<Call> blocks = spy.callsOf(Fn::GlobalAlloc);
    ASSERT_EQ(blocks.size(), 6u);
    for (const Call& block : blocks) EXPECT_EQ(block.args[0], uintptr_t(GHND));
    EXPECT_EQ(spy.callsOf(Fn::GlobalFree).size(), 6u);
    pressButton(dialog, IDOK);
  });
  EXPECT_EQ(spy.leftovers(), "");
  EXPECT_TRUE(spy.liveGdiObjects().empty());
  EXPECT_TRUE(spy.reports().empty());
}

TEST(ChooserTrueColour, ThePlaceClipsTheImageAndTheImageClipsThePlace) {
  fixtures::DibImage small = fixtures::makeDib(20, 12, fixtures::DibKind::Rgb32Alpha);
  fixtures::IconEntry wider = fixtures::entryFor(small);
  wider.width = 40;  // the place is wider and taller than the image
  wider.height = 30;
  fixtures::IconEntry narrower = fixtures::pngEntry(fixtures::writePng(rgbaRecipe(64, 40, 8)), 64, 40);
  narrower.width = 30;  // the image is larger than its place
  narrower.height = 20;
  const std::vector<fixtures::IconEntry> entries = {wider, narrower};
  const std::vector<uint8_t> bytes = fixtures::buildIconFile(entries);

  PlatformSpy spy(module().handle);
  spy.guardWorkingBlocks();
  Chooser c(Chooser::ByDirectory{}, entries, 1);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    // From icon 1: the row starts there.
    ASSERT_TRUE(scrollAndPaint(dialog, s, {SB_LEFT}, {-1, -1, 1}));
    const WindowPixels px = WindowPixels::client(dialog);
    const COLORREF background = boxBackground(px, dialog, s);
    EXPECT_EQ(expectTrueColourPixels(px, coreOverWhite(bytes, 0), c.placed(0), background, "place wider"), 0);
    EXPECT_EQ(expectTrueColourPixels(px, coreOverWhite(bytes, 1), c.placed(1), background, "image larger"), 0);
    // And just outside the place of the larger image, its next pixels are not drawn.
    const RECT p1 = c.placed(1);
    EXPECT_EQ(px.at(p1.left + 5, p1.bottom + 2), background);
    pressButton(dialog, IDOK);
  });
  const std::vector<Call> draws = spy.callsOf(Fn::SetDIBitsToDevice);
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(draws[draws.size() - 2].args[2], 20u);
  EXPECT_EQ(draws[draws.size() - 2].args[3], 12u);
  EXPECT_EQ(draws.back().args[2], 30u);
  EXPECT_EQ(draws.back().args[3], 20u);
  EXPECT_EQ(spy.leftovers(), "");
}

// Whether the place holds exactly the picture (as much of it as the place holds)
// or is empty; anything else, a part of a picture among them, is neither.
enum class PlaceIs { Picture, Empty, Other };
PlaceIs placeHolds(const WindowPixels& px, const Picture& picture, const RECT& place, COLORREF background) {
  bool picture_ = true, empty = true;
  for (int y = place.top; y < place.bottom; ++y)
    for (int x = place.left; x < place.right; ++x) {
      const uint32_t ix = static_cast<uint32_t>(x - place.left), iy = static_cast<uint32_t>(y - place.top);
      COLORREF want = background;
      if (ix < picture.width && iy < picture.height) {
        const fixtures::Rgba& q = picture.pixels[iy * picture.width + ix];
        want = RGB(q[0], q[1], q[2]);
      }
      picture_ &= px.at(x, y) == want;
      empty &= px.at(x, y) == background;
    }
  return picture_ ? PlaceIs::Picture : empty ? PlaceIs::Empty : PlaceIs::Other;
}

TEST(ChooserTrueColour, MemoryLocksOrReadsThatFailLeaveThePlaceEmptyAndNothingHeld) {
  fixtures::DibImage soft = fixtures::makeDib(32, 32, fixtures::DibKind::Rgb32Alpha);
  const std::vector<fixtures::IconEntry> entries = {
      fixtures::entryFor(soft), fixtures::pngEntry(fixtures::writePng(rgbaRecipe(24, 24, 3)), 24, 24)};
  const std::vector<uint8_t> bytes = fixtures::buildIconFile(entries);
  const Picture pictures[] = {coreOverWhite(bytes, 0), coreOverWhite(bytes, 1)};

  PlatformSpy spy(module().handle);
  spy.guardWorkingBlocks();
  Chooser c(Chooser::ByDirectory{}, entries, 0);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    // A paint with nothing failing: both drawn, and how many reads that takes.
    spy.clearLog();
    InvalidateRect(dialog, nullptr, TRUE);
    paintNow(dialog);
    const int reads = static_cast<int>(spy.callsOf(Fn::Lread).size());
    const WindowPixels clean = WindowPixels::client(dialog);
    const COLORREF background = boxBackground(clean, dialog, s);
    for (int j = 0; j < 2; ++j)
      ASSERT_EQ(placeHolds(clean, pictures[j], c.placed(j), background), PlaceIs::Picture) << "icon " << j;

    // Each fault in one paint of its own: each place holds its whole picture or
    // nothing, and the blocks of the paint are all freed and unlocked.
    struct Fault {
      std::string name;
      Fn fn;
      int nth;
      bool oneEmpty;  // the fault always takes one icon's picture away
    };
    std::vector<Fault> faults = {{"first block", Fn::GlobalAlloc, 1, true},
                                 {"second block", Fn::GlobalAlloc, 2, true},
                                 {"first lock", Fn::GlobalLock, 1, true},
                                 {"second lock", Fn::GlobalLock, 2, true}};
    for (int n = 1; n <= reads; ++n) faults.push_back({"read " + std::to_string(n), Fn::Lread, n, false});
    int emptied = 0;
    for (const Fault& f : faults) {
      spy.clearLog();
      spy.failNth(f.fn, f.nth);
      InvalidateRect(dialog, nullptr, TRUE);
      paintNow(dialog);
      spy.clearFaults();
      const WindowPixels px = WindowPixels::client(dialog);
      int empty = 0;
      for (int j = 0; j < 2; ++j) {
        const PlaceIs holds = placeHolds(px, pictures[j], c.placed(j), background);
        EXPECT_NE(holds, PlaceIs::Other) << f.name << ", icon " << j << ": part of a picture";
        empty += holds == PlaceIs::Empty;
        expectFrame(px, c.placed(j), j == 0, f.name);
      }
      if (f.oneEmpty) {
        EXPECT_EQ(empty, 1) << f.name;
      }
      emptied += empty;
      EXPECT_TRUE(spy.liveBlocks().empty()) << f.name;
      EXPECT_EQ(spy.outstandingLocks(), 0) << f.name;
    }
    // Most reads are of the images themselves: a short one leaves that place empty.
    EXPECT_GT(emptied, reads / 2 + 4);
    pressButton(dialog, IDOK);
  });
  EXPECT_EQ(spy.leftovers(), "");
  EXPECT_TRUE(spy.reports().empty());
}

// ---------------------------------------------------------------------------
// Six icons of mixed sizes and depths, as a person sees them. With
// VUZAZO_CHOOSER_SCREENSHOT set, the whole dialog is also saved there as a BMP.

IconImage shape(unsigned size, uint8_t colorCount, int kind) {
  IconImage i = fixtures::makeImage(size, size, colorCount);
  const unsigned colours = static_cast<unsigned>(i.palette.size());
  if (colours == 16) {  // the classic 16-colour table, with white at 15
    const Rgbq vga[16] = {{0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
                          {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
                          {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
                          {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
    i.palette.assign(vga, vga + 16);
  } else if (colours == 256) {  // a warm ramp, and white last, as drawing programs leave it
    for (unsigned k = 0; k < 255; ++k)
      i.palette[k] = {static_cast<uint8_t>(k / 4), static_cast<uint8_t>(k / 2 + 40), static_cast<uint8_t>(255 - k / 6),
                      0};
    i.palette[255] = {255, 255, 255, 0};
  } else {
    i.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  }
  const int c = static_cast<int>(size) / 2;
  for (unsigned y = 0; y < size; ++y)
    for (unsigned x = 0; x < size; ++x) {
      const int dx = static_cast<int>(x) - c, dy = static_cast<int>(y) - c;
      bool inside = true;
      unsigned index = 0;
      switch (kind) {
        case 0:  // a disc, shaded from its centre
          inside = dx * dx + dy * dy < c * c;
          index = colours == 256 ? std::min(254u, static_cast<unsigned>((dx * dx + dy * dy) * 255 / (c * c + 1)))
                                 : 9 + (dx * dx + dy * dy) * 5 / (c * c + 1);
          break;
        case 1:  // a diamond
          inside = std::abs(dx) + std::abs(dy) < c;
          index = colours == 256 ? static_cast<unsigned>((std::abs(dx) + std::abs(dy)) * 255 / c)
                  : ((std::abs(dx) + std::abs(dy)) / 3) % 2 ? 12
                                                            : 14;
          break;
        case 2:  // a checkerboard with a transparent border
          inside = x > 1 && y > 1 && x + 2 < size && y + 2 < size;
          index = ((x / 4 + y / 4) % 2) ? (colours == 2 ? 1 : 10) : 0;
          break;
        default:  // rings
          inside = dx * dx + dy * dy < c * c;
          index = colours == 2 ? ((dx * dx + dy * dy) / 24) % 2 : 1 + ((dx * dx + dy * dy) / 20) % 6;
          break;
      }
      i.pixels[y * size + x] = static_cast<uint8_t>(index % colours);
      i.mask[y * size + x] = inside ? 0 : 1;
    }
  return i;
}

TEST(ChooserPicture, SixIconsOfMixedSizesAndDepths) {
  std::vector<IconImage> images = {shape(48, 0, 0),  shape(32, 16, 1), shape(16, 2, 2),
                                   shape(32, 16, 0), shape(24, 2, 3),  shape(40, 0, 1)};
  Chooser c(images, 0);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    ASSERT_TRUE(scrollAndPaint(dialog, s, {SB_LINERIGHT}, {0, 1, 5}));
    const WindowPixels px = WindowPixels::client(dialog);
    for (int j = 0; j < 6; ++j) {
      const std::string what = "icon " + std::to_string(j);
      EXPECT_EQ(expectIconPixels(px, c.images[j], c.iconLeft(j), s.originY, what), 0) << what;
      expectFrame(px, c.placed(j), j == 1, what);
    }
    if (const char* path = std::getenv("VUZAZO_CHOOSER_SCREENSHOT")) {
      EXPECT_TRUE(WindowPixels::whole(dialog).saveBmp(path)) << path;
    }
    pressButton(dialog, IDOK);
  });
}

// A modern icon: 16, 32 and 48 at 32 bits with soft edges, and a 256 PNG whose
// directory says 0, so it keeps an empty place. With
// VUZAZO_CHOOSER_TRUE_COLOUR_SCREENSHOT set, the dialog is saved there as a BMP.

// A glossy disc: a gradient from deep blue to teal, a soft lighter crescent at
// the top, its edge anti-aliased over about one pixel and a faint shadow below.
std::vector<fixtures::Rgba> discPixels(uint32_t size) {
  std::vector<fixtures::Rgba> out(size_t{size} * size);
  const double c = size / 2.0, r = size / 2.0 - size / 16.0 - 0.5;
  auto clamp = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double cover = clamp(r - d + 0.5);
      const double sx = dx, sy = dy - size / 16.0;
      const double shadow = 0.35 * clamp((r + size / 16.0 - std::sqrt(sx * sx + sy * sy)) / (size / 10.0 + 1));
      const double t = clamp((dy + r) / (2 * r));
      double red = 20 + 10 * t, green = 90 + 110 * t, blue = 220 - 60 * t;
      const double hx = dx, hy = dy + r * 0.45;
      const double gloss = 0.6 * clamp(1 - std::sqrt(hx * hx + hy * hy * 2.2) / (r * 0.7));
      red += (255 - red) * gloss;
      green += (255 - green) * gloss;
      blue += (255 - blue) * gloss;
      const double alpha = cover + (1 - cover) * shadow;
      const double k = alpha > 0 ? cover / alpha : 0;  // the shadow is black
      out[size_t{y} * size + x] = {static_cast<uint8_t>(red * k + 0.5), static_cast<uint8_t>(green * k + 0.5),
                                   static_cast<uint8_t>(blue * k + 0.5), static_cast<uint8_t>(alpha * 255 + 0.5)};
    }
  return out;
}

fixtures::DibImage discIcon(uint32_t size) {
  fixtures::DibImage image;
  image.width = size;
  image.height = size;
  image.kind = fixtures::DibKind::Rgb32Alpha;
  image.pixels = discPixels(size);
  image.mask.assign(size_t{size} * size, 0);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.mask[i] = image.pixels[i][3] == 0;
  return image;
}

TEST(ChooserPicture, AModernIconOfThreeSoftSizesAndA256Png) {
  fixtures::PngRecipe big = fixtures::pngRecipe(256, 256, fixtures::kPngRgbaType, 8);
  const std::vector<fixtures::Rgba> bigPixels = discPixels(256);
  for (size_t i = 0; i < bigPixels.size(); ++i)
    for (int ch = 0; ch < 4; ++ch) big.samples[4 * i + ch] = bigPixels[i][ch];
  const fixtures::DibImage sizes[] = {discIcon(16), discIcon(32), discIcon(48)};
  const std::vector<fixtures::IconEntry> entries = {fixtures::entryFor(sizes[0]), fixtures::entryFor(sizes[1]),
                                                    fixtures::entryFor(sizes[2]),
                                                    fixtures::pngEntry(fixtures::writePng(big), 256, 256)};
  const std::vector<uint8_t> bytes = fixtures::buildIconFile(entries);
  PlatformSpy spy(module().handle);
  Chooser c(Chooser::ByDirectory{}, entries, 2);
  c.run([&](HWND dialog) {
    const IconChooserState& s = c.state();
    ASSERT_TRUE(scrollAndPaint(dialog, s, {SB_LEFT, SB_LINERIGHT, SB_LINERIGHT}, {0, 2, 3}));
    const WindowPixels px = WindowPixels::client(dialog);
    const COLORREF background = boxBackground(px, dialog, s);
    for (int j = 0; j < 4; ++j) {
      const std::string what = "icon " + std::to_string(j);
      expectFrame(px, c.placed(j), j == 2, what);
      if (j < 3) {
        const Picture want = overWhite(pictureOf(sizes[j]));
        EXPECT_TRUE(coreOverWhite(bytes, j).pixels == want.pixels) << what;
        EXPECT_EQ(expectTrueColourPixels(px, want, c.placed(j), background, what), 0) << what;
      }
    }
    if (const char* path = std::getenv("VUZAZO_CHOOSER_TRUE_COLOUR_SCREENSHOT")) {
      EXPECT_TRUE(WindowPixels::whole(dialog).saveBmp(path)) << path;
    }
    pressButton(dialog, IDOK);
  });
  EXPECT_EQ(spy.leftovers(), "");
}

}  // namespace
