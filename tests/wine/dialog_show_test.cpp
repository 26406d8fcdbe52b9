// Both show exports and their dialog procedures against the parameter table, as
// the host meets them: what the dialog call receives, the failures (full table,
// no memory, a dialog that cannot be created), results passed on, the lookup of
// stray windows, and that no report is made when a dialog simply opens.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/wine/harness/dialog_driver.h"
#include "tests/wine/harness/fake_dialog.h"
#include "tests/wine/harness/file_info_record.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"

namespace {

const VuzazoModule& module() { return VuzazoModule::shipped(); }

// One of the two show exports with the words a host passes.
struct ShowExport {
  const char* name;
  WORD templateId;
  int failOperation, failStage, failStep;  // the report when the dialog cannot be created
  exports::DlgProc procedure;
  LONG (*show)(LONG hostValue, HWND owner, HGLOBAL record, LONG prev, LONG next);
};

LONG showFormatInfo(LONG hostValue, HWND owner, HGLOBAL, LONG, LONG) {
  return module().qvIcoShowDlgFormatInfo(hostValue, owner, 0x77);
}
LONG showFileData(LONG hostValue, HWND owner, HGLOBAL record, LONG prev, LONG next) {
  return module().qvIcoShowDlgFileData(hostValue, owner, record, 0x77, prev, next);
}

std::vector<ShowExport> showExports() {
  return {
      {"qvIcoShowDlgFormatInfo", 103, 730, 8, 2, module().DlgProcFormatInfo, &showFormatInfo},
      {"qvIcoShowDlgFileData", 110, 731, 2, 2, module().DlgProcIcoInfo, &showFileData},
  };
}

// The dialog call as the module makes it, through the harness's stand-in.
class FakeDialog : public ::FakeDialog {
 public:
  FakeDialog(PlatformSpy& spy, Body body) : ::FakeDialog(module().handle, spy, std::move(body)) {}
};
const std::vector<DialogCall>& fakeCalls = ::FakeDialog::calls();

void expectReport(const Report& r, int operation, int stage, int step, int id, const char* text) {
  EXPECT_EQ(r.operation, operation);
  EXPECT_EQ(r.stage, stage);
  EXPECT_EQ(r.step, step);
  EXPECT_EQ(r.messageId, id);
  EXPECT_EQ(r.text, text);
}

const HWND kOwner = reinterpret_cast<HWND>(0x00012340);
const HWND kStranger = reinterpret_cast<HWND>(0x0000BEE0);

TEST(ShowExports, HandTheirTemplateProcedureOwnerAndFilledBlockToTheDialogCall) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    FakeDialog fake(spy, nullptr);
    EXPECT_EQ(e.show(0x5EED, kOwner, record.handle(), 1, 0), 1) << e.name;
    ASSERT_EQ(fakeCalls.size(), 1u) << e.name;
    const DialogCall& c = fakeCalls[0];
    EXPECT_EQ(c.templateId, e.templateId) << e.name;
    EXPECT_EQ(c.owner, kOwner) << e.name;
    EXPECT_EQ(c.procedure, reinterpret_cast<void*>(e.procedure)) << e.name;
    EXPECT_EQ(c.liveBlocks, 1u) << e.name;
    const bool file = e.templateId == 110;
    const DWORD want[6] = {0, 0, 0x5EED, file ? DWORD(reinterpret_cast<UINT_PTR>(record.handle())) : 0u, file ? 1u : 0u,
                           0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.block[i], want[i]) << e.name << " field " << i;
    EXPECT_TRUE(spy.liveBlocks().empty()) << e.name;
    EXPECT_TRUE(spy.reports().empty()) << e.name;
  }
}

TEST(ShowExports, PassOnEveryDialogResultButMinusOne) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    for (INT_PTR result : {INT_PTR(0), INT_PTR(2), INT_PTR(3), INT_PTR(77), INT_PTR(-2)}) {
      PlatformSpy spy(module().handle);
      FakeDialog fake(spy, [result](const DialogCall&) { return result; });
      EXPECT_EQ(e.show(0, nullptr, record.handle(), 0, 0), result) << e.name;
      EXPECT_TRUE(spy.reports().empty()) << e.name << " " << result;
      EXPECT_TRUE(spy.liveBlocks().empty()) << e.name << " " << result;
    }
  }
}

TEST(ShowExports, AnOwnerThatIsNoWindowGivesTheDialogCallsZero) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    EXPECT_EQ(e.show(0, reinterpret_cast<HWND>(0x0badf00d), record.handle(), 0, 0), 0) << e.name;
    ASSERT_EQ(spy.calls(Fn::DialogBoxParamA), 1) << e.name;
    EXPECT_EQ(spy.callsOf(Fn::DialogBoxParamA)[0].result, 0u) << e.name;
    EXPECT_TRUE(spy.reports().empty()) << e.name;
    EXPECT_TRUE(spy.liveBlocks().empty()) << e.name;
  }
}

TEST(ShowExports, ADialogThatCannotBeCreatedIsReportedAfterItsBlockIsReleased) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    spy.failEvery(Fn::DialogBoxParamA);
    EXPECT_EQ(e.show(0, nullptr, record.handle(), 1, 1), 0) << e.name;
    ASSERT_EQ(spy.reports().size(), 1u) << e.name;
    expectReport(spy.reports()[0], e.failOperation, e.failStage, e.failStep, 7018, "Unable to create dialog box.");
    EXPECT_TRUE(spy.liveBlocks().empty()) << e.name;
    // In the call log, the block's release comes before the report.
    int freed = -1, reported = -1;
    for (size_t i = 0; i < spy.log().size(); ++i) {
      if (spy.log()[i].fn == Fn::GlobalFree) freed = static_cast<int>(i);
      if (spy.log()[i].fn == Fn::HostReportError) reported = static_cast<int>(i);
    }
    EXPECT_GE(freed, 0) << e.name;
    EXPECT_LT(freed, reported) << e.name;
  }
}

TEST(ShowExports, NoMemoryForTheBlockShowsNothing) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    spy.failNth(Fn::GlobalAlloc, 1);
    EXPECT_EQ(e.show(0, nullptr, record.handle(), 0, 0), 0) << e.name;
    EXPECT_EQ(spy.calls(Fn::DialogBoxParamA), 0) << e.name;
    ASSERT_EQ(spy.reports().size(), 1u) << e.name;
    expectReport(spy.reports()[0], 730, 5, 1, 7015, "Insufficient global memory.");
    EXPECT_TRUE(spy.liveBlocks().empty()) << e.name;
  }
}

// Each dialog call opens the next show export until 20 blocks are live; the
// twenty-first show of either kind finds the table full.
struct Nesting {
  int depth = 0;
  size_t liveAtDeepest = 0;
  LONG formatInfoAtDeepest = -9;
  LONG fileDataAtDeepest = -9;
  int allocsAtDeepest = 0;
  int dialogsAtDeepest = 0;
  std::vector<LONG> results;
};

TEST(ShowExports, TwentyLiveDialogsFillTheTable) {
  FileInfoRecord record;
  PlatformSpy spy(module().handle);
  Nesting nest;
  FakeDialog fake(spy, [&](const DialogCall&) -> INT_PTR {
    ++nest.depth;
    if (nest.depth < 20) {
      nest.results.push_back(nest.depth % 2 ? showFileData(nest.depth, nullptr, record.handle(), 0, 0)
                                            : showFormatInfo(nest.depth, nullptr, nullptr, 0, 0));
    } else {
      nest.liveAtDeepest = spy.liveBlocks().size();
      const int allocs = spy.calls(Fn::GlobalAlloc);
      const size_t dialogs = fakeCalls.size();
      nest.formatInfoAtDeepest = showFormatInfo(21, nullptr, nullptr, 0, 0);
      nest.fileDataAtDeepest = showFileData(21, nullptr, record.handle(), 1, 1);
      nest.allocsAtDeepest = spy.calls(Fn::GlobalAlloc) - allocs;
      nest.dialogsAtDeepest = static_cast<int>(fakeCalls.size() - dialogs);
    }
    return 1;
  });
  EXPECT_EQ(showFormatInfo(0, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(nest.depth, 20);
  EXPECT_EQ(nest.liveAtDeepest, 20u);
  EXPECT_EQ(nest.formatInfoAtDeepest, 0);
  EXPECT_EQ(nest.fileDataAtDeepest, 0);
  EXPECT_EQ(nest.allocsAtDeepest, 0) << "a full table took memory";
  EXPECT_EQ(nest.dialogsAtDeepest, 0) << "a full table still showed a dialog";
  for (LONG r : nest.results) EXPECT_EQ(r, 1);
  ASSERT_EQ(spy.reports().size(), 2u);
  for (const Report& r : spy.reports())
    expectReport(r, 730, 5, 2, 7024, "The table for multiple entry dialogs is full.");
  // Every level released its block on the way out.
  EXPECT_TRUE(spy.liveBlocks().empty());
  // And the table works again.
  DialogDriver driver([](HWND dialog) { clickButton(dialog, IDOK); });
  EXPECT_EQ(module().qvIcoShowDlgFormatInfo(0, nullptr, 0), 1);
}

// The mend: a dialog between its creation and WM_INITDIALOG already gets
// messages (WM_SETFONT first of all), which find no block yet. While a block
// awaits its window such a miss is not reported; once none does, a stray window
// is reported and the message is handled all the same.
TEST(DialogProcedures, AMissIsQuietOnlyWhileABlockAwaitsItsWindow) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    size_t reportsInside = 99;
    {
      FakeDialog fake(spy, [&](const DialogCall&) -> INT_PTR {
        e.procedure(kStranger, WM_SETFONT, 0, 0);
        e.procedure(kStranger, WM_NULL, 0, 0);
        reportsInside = spy.reports().size();
        return 1;
      });
      EXPECT_EQ(e.show(0, nullptr, record.handle(), 0, 0), 1) << e.name;
    }
    EXPECT_EQ(reportsInside, 0u) << e.name;

    // No block is live now: the same message is reported, once per message.
    EXPECT_EQ(e.procedure(kStranger, WM_NULL, 0, 0), FALSE) << e.name;
    ASSERT_EQ(spy.reports().size(), 1u) << e.name;
    expectReport(spy.reports()[0], 730, 7, 1, 7019, "Invalid parameter.");
    // A command from a stray window is still handled: OK answers TRUE.
    EXPECT_EQ(e.procedure(kStranger, WM_COMMAND, IDOK, 0), TRUE) << e.name;
    EXPECT_EQ(spy.reports().size(), 2u) << e.name;
  }
}

TEST(DialogProcedures, InARunningDialogOnlyStrayWindowsAreReported) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    size_t ownReports = 99, highBitsReports = 99, strayReports = 99;
    DialogDriver driver([&](HWND dialog) {
      spy.clearReports();
      e.procedure(dialog, WM_NULL, 0, 0);
      ownReports = spy.reports().size();
      // The lookup compares 16 bits: other high bits are the same window.
      e.procedure(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(dialog) ^ 0x5A5A0000u), WM_NULL, 0, 0);
      highBitsReports = spy.reports().size();
      e.procedure(kStranger, WM_NULL, 0, 0);
      strayReports = spy.reports().size();
      clickButton(dialog, IDOK);
    });
    EXPECT_EQ(e.show(0, nullptr, record.handle(), 0, 0), 1) << e.name;
    EXPECT_EQ(ownReports, 0u) << e.name;
    EXPECT_EQ(highBitsReports, 0u) << e.name;
    EXPECT_EQ(strayReports, 1u) << e.name;
    ASSERT_EQ(spy.reports().size(), 1u) << e.name;
    expectReport(spy.reports()[0], 730, 7, 1, 7019, "Invalid parameter.");
  }
}

TEST(DialogProcedures, OpeningEitherDialogNormallyMakesNoReport) {
  FileInfoRecord record;
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    DialogMessageRecorder recorder;
    DialogDriver driver([](HWND dialog) { clickButton(dialog, IDOK); });
    EXPECT_EQ(e.show(0, nullptr, record.handle(), 0, 0), 1) << e.name;
    // The situation the quiet miss is for really arises: WM_SETFONT reaches the
    // procedure before WM_INITDIALOG has recorded the window.
    const int font = recorder.firstIndexOf(WM_SETFONT);
    const int init = recorder.firstIndexOf(WM_INITDIALOG);
    EXPECT_GE(font, 0) << e.name;
    EXPECT_LT(font, init) << e.name;
    EXPECT_TRUE(spy.reports().empty()) << e.name;
    EXPECT_TRUE(spy.liveBlocks().empty()) << e.name;
  }
}

TEST(DialogProcedures, InitDialogWritesTheWindowOnlyIntoABlockOfTheTable) {
  // A host that calls the procedure itself with some other creation parameter:
  // nothing is written there, and the procedure still answers TRUE.
  for (const ShowExport& e : showExports()) {
    PlatformSpy spy(module().handle);
    DWORD notABlock[6] = {0xAAAAAAAA, 1, 2, 3, 4, 5};
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(e.procedure(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(notABlock)), TRUE) << e.name;
    EXPECT_EQ(notABlock[0], 0xAAAAAAAAu) << e.name;
    EXPECT_EQ(e.procedure(window, WM_INITDIALOG, 0, 0), TRUE) << e.name;
    DestroyWindow(window);
  }
}

}  // namespace
