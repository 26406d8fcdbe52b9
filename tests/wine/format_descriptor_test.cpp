// qvIcoGetFormatInfo as the host calls it: the descriptor block byte for byte,
// a new block on every call, and what happens when memory or the names are missing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/resource_edit.h"
#include "tools/host_side/format_descriptor_layout.h"

namespace {

namespace hostdesc = vuzazo::hostdesc;

// The whole block as the host must find it.
std::vector<uint8_t> expectedDescriptor(const std::string& shortName, const std::string& longName) {
  // The block starts as all zeros, so every byte that no name or value covers is expected to be
  // zero as well. For "ICO" three bytes are written, and the rest of that field, terminator
  // included, must come back as zeros.
  std::vector<uint8_t> b(hostdesc::kSize, 0);
  vuzazo::storeU16(&b[hostdesc::kHostValue0], hostdesc::kHostValue0Value);
  vuzazo::storeU16(&b[hostdesc::kHostValue2], hostdesc::kHostValue2Value);
  for (size_t i = 0; i < shortName.size(); ++i) b[hostdesc::kShortName + i] = static_cast<uint8_t>(shortName[i]);
  for (size_t i = 0; i < longName.size(); ++i) b[hostdesc::kLongName + i] = static_cast<uint8_t>(longName[i]);
  vuzazo::storeU32(&b[hostdesc::kHostValue80], hostdesc::kHostValue80Value);
  return b;
}

std::vector<uint8_t> blockBytes(HGLOBAL block) {
  const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
  // The copy spans GlobalSize rather than kSize, so a block of the wrong length also fails when
  // the vectors are compared.
  std::vector<uint8_t> bytes(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
    // Each line holds sixteen bytes: a byte 0x5A becomes "5a" followed by a space, and the bytes
    // at index 15, 31 and so on end with a line break instead.
    s += (i % 16 == 15) ? '\n' : ' ';
  }
  return s;
}

// Takes the block the host owns now: off the spy's books, checked, freed.
std::vector<uint8_t> takeDescriptor(PlatformSpy& spy, HGLOBAL block) {
  spy.adoptBlock(block);
  // GMEM_LOCKCOUNT masks the lock count out of the flags, so a non-zero result means a GlobalLock
  // without its matching GlobalUnlock.
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "handed over still locked";
  EXPECT_EQ(GlobalSize(block), hostdesc::kSize);
  std::vector<uint8_t> bytes = blockBytes(block);
  GlobalFree(block);
  return bytes;
}

TEST(FormatDescriptor, HoldsTheNamesAndValuesByteForByte) {
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy(module.handle);
  HGLOBAL first = module.qvIcoGetFormatInfo();
  // The second call comes while the first block is still held. If the first had been freed, its
  // handle could be reused and comparing the two handles would prove nothing.
  HGLOBAL second = module.qvIcoGetFormatInfo();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second) << "every call makes a new block";
  // One allocation per call is expected. This has to be an ASSERT because the next lines index
  // into the recorded calls.
  ASSERT_EQ(spy.calls(Fn::GlobalAlloc), 2);
  EXPECT_EQ(spy.callsOf(Fn::GlobalAlloc)[0].args[0], UINT(GMEM_MOVEABLE | GMEM_ZEROINIT));
  EXPECT_EQ(spy.callsOf(Fn::GlobalAlloc)[0].args[1], hostdesc::kSize);
  EXPECT_EQ(spy.outstandingLocks(), 0);
  const std::vector<uint8_t> a = takeDescriptor(spy, first);
  const std::vector<uint8_t> b = takeDescriptor(spy, second);
  const std::vector<uint8_t> want = expectedDescriptor("ICO", "Windows Icon");
  EXPECT_EQ(a, want) << hex(a);
  EXPECT_EQ(b, a);
  EXPECT_TRUE(spy.reports().empty());
  EXPECT_TRUE(spy.liveBlocks().empty());
  std::printf("descriptor bytes:\n%s", hex(a).c_str());
}

TEST(FormatDescriptor, NoMemoryIsReportedWithThePreloadedText) {
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy(module.handle);
  spy.failNth(Fn::GlobalAlloc, 1);
  EXPECT_EQ(module.qvIcoGetFormatInfo(), nullptr);
  // The ASSERT guards the reference to element 0 taken below.
  ASSERT_EQ(spy.reports().size(), 1u);
  const Report& r = spy.reports()[0];
  EXPECT_EQ(r.operation, 730);
  EXPECT_EQ(r.stage, 10);
  EXPECT_EQ(r.step, 1);
  EXPECT_EQ(r.messageId, 7015);
  // The exact text, together with the zero LoadStringA count below, shows that the message was
  // already in memory before the allocation failed.
  EXPECT_EQ(r.text, "Insufficient global memory.");
  EXPECT_EQ(spy.calls(Fn::LoadStringA), 0) << "a string was loaded while memory is short";
}

TEST(FormatDescriptor, ABlockThatWillNotLockIsFreedAndReportedAsNoMemory) {
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy(module.handle);
  // Here the allocation succeeds and only the lock fails, so the module already holds a block when
  // it gives up. It must free that block, which the empty liveBlocks at the end checks, and report
  // the same stage and message as for a failed allocation.
  spy.failNth(Fn::GlobalLock, 1);
  EXPECT_EQ(module.qvIcoGetFormatInfo(), nullptr);
  ASSERT_EQ(spy.reports().size(), 1u);
  EXPECT_EQ(spy.reports()[0].stage, 10);
  EXPECT_EQ(spy.reports()[0].messageId, 7015);
  EXPECT_TRUE(spy.liveBlocks().empty());
}

TEST(FormatDescriptor, ALongNameThatCannotBeLoadedLeavesItEmptyWithoutAReport) {
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy(module.handle);
  // Every load from here on fails, which separates the two names by when they are fetched: the
  // long one during the call, the short one before it.
  spy.failEvery(Fn::LoadStringA);
  HGLOBAL block = module.qvIcoGetFormatInfo();
  ASSERT_NE(block, nullptr);
  // The short name was loaded at attach and still arrives.
  EXPECT_EQ(takeDescriptor(spy, block), expectedDescriptor("ICO", ""));
  EXPECT_TRUE(spy.reports().empty());
}

// Attach runs before imports can be patched: missing strings come from an edited copy.
TEST(FormatDescriptor, AModuleWithoutItsNamesGivesEmptyNamesAndEmptyMemoryText) {
  const std::string copy = programFolder() + "VUZAZO-nonames.fio";
  // The next test replaces string 113 to change the long name, and 7015 is the id reported for
  // missing memory. String 103 is the short name, expected empty below.
  ASSERT_TRUE(copyModuleWithoutStrings(shippedModulePath(), copy, {103, 113, 7015}));
  {
    // The inner braces end the spy, which patches this module's imports, before FreeLibrary unmaps
    // the module.
    VuzazoModule module = VuzazoModule::load(copy);
    ASSERT_NE(module.handle, nullptr);
    PlatformSpy spy(module.handle);
    HGLOBAL block = module.qvIcoGetFormatInfo();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(takeDescriptor(spy, block), expectedDescriptor("", ""));
    EXPECT_TRUE(spy.reports().empty());

    // One GlobalAlloc has already passed through this spy, so the 1 counts from this line and not
    // from the spy's construction.
    spy.failNth(Fn::GlobalAlloc, 1);
    EXPECT_EQ(module.qvIcoGetFormatInfo(), nullptr);
    ASSERT_EQ(spy.reports().size(), 1u);
    EXPECT_EQ(spy.reports()[0].messageId, 7015);
    EXPECT_EQ(spy.reports()[0].text, "");
  }
  // The handle is looked up again by path because the module variable is out of scope. The file
  // can be deleted only once the image is unmapped, so the order of these two lines matters.
  EXPECT_TRUE(FreeLibrary(GetModuleHandleA(copy.c_str())));
  DeleteFileA(copy.c_str());
}

TEST(FormatDescriptor, ALongNameIsCutToFortySevenCharacters) {
  const std::string copy = programFolder() + "VUZAZO-longname.fio";
  // The text has 58 characters. Its first 47 end with the space after "its", and the 48th byte of
  // the field is left for the terminating zero.
  const std::wstring sixty = L"Windows Icon, with a name much longer than its field of 48";
  ASSERT_GT(sixty.size(), hostdesc::kLongNameSize);
  ASSERT_TRUE(copyModuleWithStrings(shippedModulePath(), copy, {{113, sixty}}));
  {
    VuzazoModule module = VuzazoModule::load(copy);
    ASSERT_NE(module.handle, nullptr);
    PlatformSpy spy(module.handle);
    HGLOBAL block = module.qvIcoGetFormatInfo();
    ASSERT_NE(block, nullptr);
    // Building a std::string from wide characters narrows them one by one, which keeps the text
    // intact only because it is plain ASCII.
    const std::string cut(sixty.begin(), sixty.begin() + (hostdesc::kLongNameSize - 1));
    // hostValue80 right after the field is still 1: nothing ran over.
    EXPECT_EQ(takeDescriptor(spy, block), expectedDescriptor("ICO", cut));
  }
  EXPECT_TRUE(FreeLibrary(GetModuleHandleA(copy.c_str())));
  DeleteFileA(copy.c_str());
}

}  // namespace
