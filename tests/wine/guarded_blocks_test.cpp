// The spy's guarded working blocks, on which the hostile-input runs rely to see a
// read or write past a block of the module's: the spy patches this program's own
// imports here, so the program's global memory calls are the guarded ones.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/wine/harness/platform_spy.h"

namespace {

TEST(GuardedBlocks, EndAtAPageNoOneMayTouchAndBehaveAsGlobalBlocks) {
  PlatformSpy spy(GetModuleHandleA(nullptr));
  spy.guardWorkingBlocks();
  for (SIZE_T size : {SIZE_T(1), SIZE_T(37), SIZE_T(4096), SIZE_T(5000)}) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    ASSERT_NE(h, nullptr) << size;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_FALSE(IsBadWritePtr(p, size)) << size;
    EXPECT_TRUE(IsBadReadPtr(p + size, 1)) << size << ": the byte after the block can be read";
    bool zero = true;
    for (SIZE_T i = 0; i < size; ++i) zero &= p[i] == 0;
    EXPECT_TRUE(zero) << size;
    p[size - 1] = 0x5A;
    EXPECT_EQ(GlobalUnlock(h), FALSE) << size << ": the last unlock";

    // A resize keeps the bytes and ends at a guard again.
    HGLOBAL bigger = GlobalReAlloc(h, size + 3, GMEM_MOVEABLE);
    ASSERT_NE(bigger, nullptr) << size;
    auto* q = static_cast<uint8_t*>(GlobalLock(bigger));
    EXPECT_EQ(q[size - 1], 0x5A) << size;
    EXPECT_TRUE(IsBadReadPtr(q + size + 3, 1)) << size;
    GlobalUnlock(bigger);

    EXPECT_EQ(GlobalFree(bigger), nullptr) << size;
    EXPECT_TRUE(IsBadReadPtr(q, 1)) << size << ": a freed block can still be read";
  }
  EXPECT_EQ(spy.leftovers(), "");

  // The host's records stay ordinary blocks, which the platform itself can size.
  HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE, 762);
  EXPECT_EQ(GlobalSize(record), 762u);
  GlobalFree(record);
}

}  // namespace
