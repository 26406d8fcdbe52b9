// ReportError, compiled with the module's string table into this program (it is
// not exported): which codes and text reach hostReportError for each kind of
// message, and that every report makes exactly one call.
#include <gtest/gtest.h>
#include <windows.h>

#include "module/frame/module_state.h"
#include "module/frame/report.h"
#include "tests/wine/harness/platform_spy.h"

using namespace vuzazo;

namespace {

// The spy is a member, so it is built before SetUp attaches and already watches the attach. Both
// take the handle of the test program itself, since ReportError is linked in here.
class ReportErrorTest : public ::testing::Test {
 protected:
  // Attaching before each test fills the fallback texts again. They are globals, so the test that
  // blanks them would otherwise affect whichever runs next.
  void SetUp() override { attachModule(GetModuleHandleA(nullptr)); }
  PlatformSpy spy{GetModuleHandleA(nullptr)};
};

TEST_F(ReportErrorTest, AttachPreloadsTheFallbackTextsAndTheShortName) {
  EXPECT_STREQ(fallbackStringLoadFailed, "Unable to load string.");
  EXPECT_STREQ(fallbackNoGlobalMemory, "Insufficient global memory.");
  EXPECT_STREQ(fallbackNoLocalMemory, "Insufficient local memory.");
  EXPECT_STREQ(shortFormatName, "ICO");
  EXPECT_EQ(rowPointerCellAddress, &rowPointerCell);
}

struct ReportCase {
  const char* what;
  int operation, stage, step, messageId;
  bool stringsLoad;  // false: every LoadStringA fails
  int wantOperation, wantStage, wantStep, wantId;
  const char* wantText;
};

const ReportCase kCases[] = {
    {"write error passes unchanged", 733, 4, 3, 7022, true, 733, 4, 3, 7022, "File writing error."},
    {"invalid parameter", 732, 1, 1, 7019, true, 732, 1, 1, 7019, "Invalid parameter."},
    {"longest message", 731, 1, 7, 7023, true, 731, 1, 7, 7023,
     "Unknown file format or file with unsupported characteristics."},
    {"id not in the table", 731, 1, 2, 9999, true, 730, 4, 1, 7017, "Unable to load string."},
    {"text cannot be loaded", 733, 2, 3, 7022, false, 730, 4, 1, 7017, "Unable to load string."},
    {"global memory uses the preloaded text", 732, 2, 1, 7015, false, 732, 2, 1, 7015, "Insufficient global memory."},
    {"local memory uses the preloaded text", 730, 5, 1, 7016, false, 730, 5, 1, 7016, "Insufficient local memory."},
};

TEST_F(ReportErrorTest, ReachesTheHostOnceWithTheRightCodesAndText) {
  for (const auto& c : kCases) {
    // One spy serves all rows, so the reports and forced failures of the previous row must go.
    // Call counts are compared as differences instead.
    spy.clearReports();
    spy.clearFaults();
    if (!c.stringsLoad) spy.failEvery(Fn::LoadStringA);
    const int loadsBefore = spy.calls(Fn::LoadStringA);
    const int callsBefore = spy.calls(Fn::HostReportError);
    ReportError(c.operation, c.stage, c.step, c.messageId);
    ASSERT_EQ(spy.reports().size(), 1u) << c.what;
    EXPECT_EQ(spy.calls(Fn::HostReportError) - callsBefore, 1) << c.what;
    const Report& r = spy.reports()[0];
    EXPECT_EQ(r.operation, c.wantOperation) << c.what;
    EXPECT_EQ(r.stage, c.wantStage) << c.what;
    EXPECT_EQ(r.step, c.wantStep) << c.what;
    EXPECT_EQ(r.messageId, c.wantId) << c.what;
    EXPECT_EQ(r.text, c.wantText) << c.what;
    // The memory messages must use the preloaded copy and never reach LoadStringA.
    if (c.messageId == 7015 || c.messageId == 7016) {
      EXPECT_EQ(spy.calls(Fn::LoadStringA), loadsBefore) << c.what << ": a string was loaded";
    }
  }
}

TEST_F(ReportErrorTest, EmptyFallbacksGiveEmptyTexts) {
  // An empty fallback does not suppress the report: 9999 still becomes 7017 and 7015 keeps its id,
  // each with an empty text.
  fallbackStringLoadFailed[0] = '\0';
  fallbackNoGlobalMemory[0] = '\0';
  ReportError(731, 1, 1, 9999);
  ReportError(731, 1, 6, 7015);
  ASSERT_EQ(spy.reports().size(), 2u);
  EXPECT_EQ(spy.reports()[0].messageId, 7017);
  EXPECT_EQ(spy.reports()[0].text, "");
  EXPECT_EQ(spy.reports()[1].messageId, 7015);
  EXPECT_EQ(spy.reports()[1].text, "");
}

}  // namespace
