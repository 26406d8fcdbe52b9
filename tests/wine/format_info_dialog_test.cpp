// The format information dialog as the host shows it: template 103 control by
// control, the texts on screen, and every way of closing it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/wine/harness/dialog_driver.h"
#include "tests/wine/harness/dialog_template.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/window_capture.h"

namespace {

// The style bits shared by every control in the table below.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Positions and sizes are in dialog units, with the text rows 12 units apart. The order must be
// that of the template, because the dialog test matches child windows to rows by index. The
// doubled ampersand is the stored text: a static control draws it as a single one, but
// GetWindowTextA returns both.
const ExpectedItem kItems[] = {
    {"static", 0xFFFF, "ICO is the Windows icon-resource file format. ", 6, 6, 144, 10, kChild | WS_GROUP | SS_LEFT},
    {"static", 0xFFFF, "An icon-resource file may contain more than ", 6, 18, 144, 10, kChild | WS_GROUP | SS_LEFT},
    {"static", 0xFFFF, "one image. This file format supports only ", 6, 30, 144, 10, kChild | WS_GROUP | SS_LEFT},
    {"static", 0xFFFF, "Black && White and Indexed 16-Color images.", 6, 42, 144, 10, kChild | WS_GROUP | SS_LEFT},
    {"button", IDOK, "OK", 60, 58, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

TEST(FormatInfoTemplate, HoldsEveryControlWithItsIdTextStyleAndRectangle) {
  const ExpectedDialog dialog = {
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 83, 42, 172, 79, "ICO Format Info", 8, "Helv"};
  expectTemplate(readDialogTemplate(VuzazoModule::shipped().handle, 103), dialog, kItems, std::size(kItems));
}

// Holds what the step reads while the dialog is open. The window handles are dead once the export
// returns, so the values are copied here and compared afterwards.
struct Shown {
  std::string caption;
  std::vector<std::string> texts;
  std::vector<RECT> rects;
  std::vector<RECT> expectedRects;
};

TEST(FormatInfoDialog, ShowsTheDescriptionAndOkWhereTheTemplatePutsThem) {
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy(module.handle);
  Shown shown;
  // The driver must exist before the export is called: that call blocks in the dialog's modal
  // loop, and the driver's timer is what gets the step to run inside it.
  DialogDriver driver([&](HWND dialog) {
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    shown.caption = caption;
    // Walking from GW_CHILD through GW_HWNDNEXT follows the z-order, which for a fresh dialog is
    // the order of creation, so child i belongs to kItems[i].
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char text[128] = {};
      GetWindowTextA(child, text, sizeof text);
      shown.texts.push_back(text);
      RECT r;
      GetWindowRect(child, &r);
      // A RECT is laid out as two POINTs, hence the count of 2. The null source window means
      // screen coordinates, and the result is relative to the dialog's client area.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      shown.rects.push_back(r);
    }
    // The expected rectangles are computed in here because converting dialog units depends on the
    // font of the live dialog.
    for (const ExpectedItem& item : kItems)
      shown.expectedRects.push_back(dialogUnitsToPixels(dialog, item.x, item.y, item.cx, item.cy));
    const std::string folder = screenshotFolder();
    // An empty folder name turns the screenshot off.
    if (!folder.empty()) {
      EXPECT_TRUE(captureWindowToBmp(dialog, folder + "format-info-dialog.bmp"));
    }
    // Without this click the modal loop would go on until the driver's timeout ended it.
    clickButton(dialog, IDOK);
  });
  EXPECT_EQ(module.qvIcoShowDlgFormatInfo(0, nullptr, 0), 1);
  ASSERT_TRUE(driver.ran());
  EXPECT_EQ(shown.caption, "ICO Format Info");
  ASSERT_EQ(shown.texts.size(), std::size(kItems));
  for (size_t i = 0; i < shown.texts.size(); ++i) {
    EXPECT_EQ(shown.texts[i], kItems[i].text) << i;
    EXPECT_EQ(shown.rects[i].left, shown.expectedRects[i].left) << i;
    EXPECT_EQ(shown.rects[i].top, shown.expectedRects[i].top) << i;
    EXPECT_EQ(shown.rects[i].right, shown.expectedRects[i].right) << i;
    EXPECT_EQ(shown.rects[i].bottom, shown.expectedRects[i].bottom) << i;
  }
  // The dialog opened and closed without a single report.
  EXPECT_TRUE(spy.reports().empty());
  // Indexing the recorded calls below needs at least one, so this count is an ASSERT.
  ASSERT_EQ(spy.calls(Fn::HostSetupDialog), 1);
  EXPECT_EQ(HWND(spy.callsOf(Fn::HostSetupDialog)[0].args[0]), driver.dialog());
  EXPECT_EQ(spy.callsOf(Fn::HostSetupDialog)[0].args[1], 1u);
  EXPECT_TRUE(spy.liveBlocks().empty());
}

// The lambdas in the table capture nothing, so they convert to this plain function pointer.
struct CloseCase {
  const char* how;
  void (*close)(HWND dialog);
};

// The last row puts 7 in the high word of wParam, so the dialog closes only if its procedure
// decides by the low word, the id, and ignores the notification code.
const CloseCase kCloses[] = {
    {"OK", [](HWND d) { clickButton(d, IDOK); }},
    {"Enter", [](HWND d) { pressKey(d, VK_RETURN); }},
    {"Escape", [](HWND d) { pressKey(d, VK_ESCAPE); }},
    {"close command", [](HWND d) { closeFromSystemMenu(d); }},
    {"IDCANCEL command", [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }},
    {"IDOK command with a notification code", [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, 7), 0); }},
};

TEST(FormatInfoDialog, EveryWayOfClosingEndsWithOne) {
  const VuzazoModule& module = VuzazoModule::shipped();
  for (const CloseCase& c : kCloses) {
    // Spy and driver are built anew for each case and destroyed at the end of the pass. The driver
    // keeps a single current instance, so two must not overlap.
    PlatformSpy spy(module.handle);
    DialogDriver driver([&](HWND dialog) { c.close(dialog); });
    EXPECT_EQ(module.qvIcoShowDlgFormatInfo(0x1234, nullptr, 0x5678), 1) << c.how;
    EXPECT_TRUE(driver.ran()) << c.how;
    // A timeout also ends the dialog, through the driver's own EndDialog. This line tells that
    // apart from a close that worked.
    EXPECT_FALSE(driver.timedOut()) << c.how;
    EXPECT_TRUE(spy.reports().empty()) << c.how;
    EXPECT_TRUE(spy.liveBlocks().empty()) << c.how;
  }
}

TEST(FormatInfoDialog, OtherCommandsLeaveItOpen) {
  const VuzazoModule& module = VuzazoModule::shipped();
  bool stillOpen = false;
  DialogDriver driver([&](HWND dialog) {
    // The commands are sent, not posted, so each has been handled before stillOpen is read.
    // EndDialog hides a dialog at once but leaves its destruction to the modal loop, which is why
    // visibility is checked besides IsWindow.
    for (WORD id : {WORD(0), WORD(3), WORD(201), WORD(202), WORD(0xFFFF)})
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    clickButton(dialog, IDOK);
  });
  EXPECT_EQ(module.qvIcoShowDlgFormatInfo(0, nullptr, 0), 1);
  EXPECT_TRUE(stillOpen);
}

}  // namespace
