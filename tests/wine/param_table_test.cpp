// The dialog parameter table on its own, compiled with the module's reporting and
// string table into this program (it is not exported): slot order, the full
// table, release by address, the 16-bit lookup, and the reports of each failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "module/dialog_procs/param_table.h"
#include "module/frame/module_state.h"
#include "tests/wine/harness/platform_spy.h"

using namespace vuzazo;

namespace {

// The table is one global shared by all the tests, so each of them has to leave it empty. The spy
// is a member: it exists before SetUp and outlives TearDown, which means the cleanup calls still
// pass through it.
class ParamTableTest : public ::testing::Test {
 protected:
  void SetUp() override { attachModule(GetModuleHandleA(nullptr)); }
  void TearDown() override {
    // Comes first, so that a fault a test armed but did not use up cannot disturb the releases
    // below.
    spy.clearFaults();
    for (DialogParamSlot& s : dialogParamTable.slots)
      if (s.blockHandle) FreeDialogParam(s.blockAddress);
    // Releasing a slot keeps its blockSize, so the table is wiped as well to give the next test
    // zeroed slots.
    std::memset(&dialogParamTable, 0, sizeof dialogParamTable);
  }
  // Looks at the handle as well as the address, because a free slot holds a null address and would
  // otherwise match a null argument. Returns -1 when no live slot has the block.
  int slotOf(const void* address) const {
    for (int i = 0; i < kDialogParamSlots; ++i)
      if (dialogParamTable.slots[i].blockHandle && dialogParamTable.slots[i].blockAddress == address) return i;
    return -1;
  }
  PlatformSpy spy{GetModuleHandleA(nullptr)};
};

// Operation 730 is common to all the table's reports. The stage names the function that failed: 5
// for allocating, 6 for releasing, 7 for the lookup.
void expectReport(const Report& r, int stage, int step, int id, const char* text) {
  EXPECT_EQ(r.operation, 730);
  EXPECT_EQ(r.stage, stage);
  EXPECT_EQ(r.step, step);
  EXPECT_EQ(r.messageId, id);
  EXPECT_EQ(r.text, text);
}

TEST_F(ParamTableTest, AllocatesZeroedFixedBlocksInTheLowestFreeSlot) {
  void* a = AllocDialogParam(sizeof(DialogParamBlock));
  void* b = AllocDialogParam(sizeof(DialogParamBlock));
  void* c = AllocDialogParam(sizeof(DialogParamBlock));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(slotOf(a), 0);
  EXPECT_EQ(slotOf(b), 1);
  EXPECT_EQ(slotOf(c), 2);
  // The caller gets the block with all its fields zero, including dialogWindow; the lookup relies
  // on that to recognise a dialog that has not started yet.
  const DialogParamBlock zero = {};
  EXPECT_EQ(std::memcmp(a, &zero, sizeof zero), 0);
  const Call alloc = spy.callsOf(Fn::GlobalAlloc)[0];
  EXPECT_EQ(alloc.args[0], UINT(GMEM_FIXED | GMEM_ZEROINIT));
  EXPECT_EQ(alloc.args[1], sizeof(DialogParamBlock));
  EXPECT_EQ(dialogParamTable.slots[0].blockSize, sizeof(DialogParamBlock));

  // Releasing the middle one frees its slot; the next block goes there, not after c.
  EXPECT_EQ(FreeDialogParam(b), 1);
  EXPECT_EQ(dialogParamTable.slots[1].blockHandle, nullptr);
  EXPECT_EQ(dialogParamTable.slots[1].blockAddress, nullptr);
  // Since the size survives a release, it says nothing about whether a slot is in use; the handle
  // does.
  EXPECT_EQ(dialogParamTable.slots[1].blockSize, sizeof(DialogParamBlock)) << "the size is kept";
  void* d = AllocDialogParam(sizeof(DialogParamBlock));
  EXPECT_EQ(slotOf(d), 1);
  EXPECT_TRUE(spy.reports().empty());
}

TEST_F(ParamTableTest, OnlyTheLowSixteenBitsOfTheSizeCount) {
  // 0x10000 + 40 is 65576, and its low 16 bits are 40. Both the allocation and the slot must show
  // the shortened size.
  void* a = AllocDialogParam(0x10000 + 40);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(spy.callsOf(Fn::GlobalAlloc).back().args[1], 40u);
  EXPECT_EQ(dialogParamTable.slots[0].blockSize, 40);
}

TEST_F(ParamTableTest, ATwentyFirstBlockReportsTheFullTableAndTakesNoMemory) {
  for (int i = 0; i < kDialogParamSlots; ++i) ASSERT_NE(AllocDialogParam(24), nullptr) << i;
  // Counted before the extra request, so the comparison after it shows that the full table is
  // noticed before any memory is taken.
  const int allocs = spy.calls(Fn::GlobalAlloc);
  EXPECT_EQ(AllocDialogParam(24), nullptr);
  EXPECT_EQ(spy.calls(Fn::GlobalAlloc), allocs);
  ASSERT_EQ(spy.reports().size(), 1u);
  expectReport(spy.reports()[0], 5, 2, 7024, "The table for multiple entry dialogs is full.");
  // One release makes room again.
  EXPECT_EQ(FreeDialogParam(dialogParamTable.slots[7].blockAddress), 1);
  // Slot 7 is the only free one, so the new block has to land there.
  void* again = AllocDialogParam(24);
  EXPECT_EQ(slotOf(again), 7);
}

TEST_F(ParamTableTest, NoMemoryReportsThePreloadedTextAndLeavesTheSlotFree) {
  spy.failNth(Fn::GlobalAlloc, 1);
  // Counted after the fixture has attached the module, so only strings loaded by the failing call
  // itself would change the number.
  const int loads = spy.calls(Fn::LoadStringA);
  EXPECT_EQ(AllocDialogParam(24), nullptr);
  ASSERT_EQ(spy.reports().size(), 1u);
  expectReport(spy.reports()[0], 5, 1, 7015, "Insufficient global memory.");
  EXPECT_EQ(spy.calls(Fn::LoadStringA), loads) << "a string was loaded while memory is short";
  EXPECT_EQ(dialogParamTable.slots[0].blockHandle, nullptr);
  // The fault applied to the first allocation only. This one succeeds, and getting slot 0 shows
  // that the failed attempt did not use it up.
  EXPECT_EQ(slotOf(AllocDialogParam(24)), 0);
}

TEST_F(ParamTableTest, ABlockThatWillNotLockIsFreedAndReportedAsNoMemory) {
  // The allocation succeeds and only the lock fails, so there is a block to give back. The caller
  // sees the same step and message as when memory runs out.
  spy.failNth(Fn::GlobalLock, 1);
  EXPECT_EQ(AllocDialogParam(24), nullptr);
  ASSERT_EQ(spy.reports().size(), 1u);
  expectReport(spy.reports()[0], 5, 1, 7015, "Insufficient global memory.");
  EXPECT_EQ(dialogParamTable.slots[0].blockHandle, nullptr);
  EXPECT_TRUE(spy.liveBlocks().empty());
}

TEST_F(ParamTableTest, ReleaseUnlocksAndFreesThroughTheHandle) {
  void* a = AllocDialogParam(24);
  // Read before the release, which clears it from the slot.
  HGLOBAL handle = dialogParamTable.slots[0].blockHandle;
  // Drops the calls made while allocating, so the log holds exactly the two calls of the release,
  // unlock before free.
  spy.clearLog();
  EXPECT_EQ(FreeDialogParam(a), 1);
  ASSERT_EQ(spy.log().size(), 2u);
  EXPECT_EQ(spy.log()[0].fn, Fn::GlobalUnlock);
  EXPECT_EQ(HGLOBAL(spy.log()[0].args[0]), handle);
  EXPECT_EQ(spy.log()[1].fn, Fn::GlobalFree);
  EXPECT_EQ(HGLOBAL(spy.log()[1].args[0]), handle);
  EXPECT_TRUE(spy.liveBlocks().empty());
  EXPECT_EQ(spy.outstandingLocks(), 0);
}

TEST_F(ParamTableTest, ReleasingAnAddressNoSlotHoldsReportsAndChangesNothing) {
  void* a = AllocDialogParam(24);
  AllocDialogParam(24);
  int local = 0;
  // A stranger's address, an address inside a live block, a released one, and
  // null, which a free slot holds: none of them is a block of the table.
  void* released = AllocDialogParam(24);
  FreeDialogParam(released);
  DialogParamTable before;
  // Taken after the release above, so it includes the freed slot. Copying the raw bytes makes the
  // memcmp below cover the whole table, padding included.
  std::memcpy(&before, &dialogParamTable, sizeof before);
  // Clears the unlock and free of the legitimate release, which would otherwise spoil the two
  // checks at the end.
  spy.clearLog();
  for (void* address : {static_cast<void*>(&local), static_cast<void*>(static_cast<char*>(a) + 4), released,
                        static_cast<void*>(nullptr)}) {
    spy.clearReports();
    EXPECT_EQ(FreeDialogParam(address), 0);
    ASSERT_EQ(spy.reports().size(), 1u);
    expectReport(spy.reports()[0], 6, 1, 7019, "Invalid parameter.");
    EXPECT_EQ(std::memcmp(&before, &dialogParamTable, sizeof before), 0);
  }
  EXPECT_TRUE(spy.callsOf(Fn::GlobalFree).empty());
  EXPECT_TRUE(spy.callsOf(Fn::GlobalUnlock).empty());
}

TEST_F(ParamTableTest, LookupMatchesTheLowSixteenBitsOfTheWindow) {
  auto* a = static_cast<DialogParamBlock*>(AllocDialogParam(24));
  auto* b = static_cast<DialogParamBlock*>(AllocDialogParam(24));
  // The two windows differ in their low halves, 0x0044 and 0x0066, since nothing else is compared.
  // 0xABCD0066 therefore finds the block of 0x00030066 although the high half is different.
  a->dialogWindow = reinterpret_cast<HWND>(0x00020044);
  b->dialogWindow = reinterpret_cast<HWND>(0x00030066);
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00030066)), b);
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0xABCD0066)), b);
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00000044)), a);
  EXPECT_TRUE(spy.reports().empty());

  // Both blocks hold their windows: a stranger is reported.
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00030067)), nullptr);
  ASSERT_EQ(spy.reports().size(), 1u);
  expectReport(spy.reports()[0], 7, 1, 7019, "Invalid parameter.");

  // A released block no longer answers.
  FreeDialogParam(b);
  // Removes the report of the earlier miss, so that a count of one belongs to the lookup that
  // follows.
  spy.clearReports();
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00030066)), nullptr);
  EXPECT_EQ(spy.reports().size(), 1u);

  // With no block live at all, every lookup is reported.
  FreeDialogParam(a);
  spy.clearReports();
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00020044)), nullptr);
  EXPECT_EQ(spy.reports().size(), 1u);
}

TEST_F(ParamTableTest, AMissWhileABlockAwaitsItsWindowIsNotReported) {
  auto* a = static_cast<DialogParamBlock*>(AllocDialogParam(24));
  a->dialogWindow = reinterpret_cast<HWND>(0x00020044);
  // Its dialogWindow stays null, and one such block is enough to keep a miss quiet: the unknown
  // window may be the one that will belong to it.
  auto* starting = static_cast<DialogParamBlock*>(AllocDialogParam(24));
  ASSERT_EQ(starting->dialogWindow, nullptr);
  // The message of a dialog that has not had WM_INITDIALOG yet.
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00050010)), nullptr);
  EXPECT_TRUE(spy.reports().empty());
  // Once it has its window, strangers are reported again.
  starting->dialogWindow = reinterpret_cast<HWND>(0x00050010);
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00050010)), starting);
  // Each live block has its window now, so a miss can no longer be explained by a dialog that is
  // starting.
  EXPECT_EQ(FindDialogParam(reinterpret_cast<HWND>(0x00060020)), nullptr);
  EXPECT_EQ(spy.reports().size(), 1u);
}

TEST_F(ParamTableTest, LiveBlockAnswersOnlyForAddressesTheTableHolds) {
  void* a = AllocDialogParam(24);
  EXPECT_EQ(liveDialogParam(a), a);
  // The address must be the start of the block; one byte further in is not accepted.
  EXPECT_EQ(liveDialogParam(static_cast<char*>(a) + 1), nullptr);
  // The other slots are free and hold null addresses, so null must be refused explicitly and not
  // matched to one of them.
  EXPECT_EQ(liveDialogParam(nullptr), nullptr);
  FreeDialogParam(a);
  EXPECT_EQ(liveDialogParam(a), nullptr);
  // Unlike FreeDialogParam and FindDialogParam, this check never reports in any of the cases
  // above; it can be used to ask about an address without raising a message.
  EXPECT_TRUE(spy.reports().empty());
}

}  // namespace
