// Every report the module makes, one row per point of failure of the module's
// own failure table (core/interface/failures.h), each brought about in the shipped
// module: by a file where a file can cause it, otherwise by
// failing a platform call through the import patching, or by calling an export
// or dialog procedure as a careless host might. For each way of reaching a row:
// exactly one report with the row's operation, stage, step, message id and text,
// the export's failure result, nothing of the module's left (global blocks,
// locks, palettes, pens), and every block of the host's unlocked.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/interface/failures.h"
#include "tools/host_side/host_record_layout.h"
#include "tests/kit/byte_edits.h"
#include "tests/kit/icon_builder.h"
#include "tests/kit/true_colour_icons.h"
#include "tests/wine/harness/fake_dialog.h"
#include "tests/wine/harness/file_info_record.h"
#include "tests/wine/harness/host_record.h"
#include "tests/wine/harness/message_texts.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/row_source.h"
#include "tests/wine/harness/temp_file.h"

using fixtures::buildIcon;
using fixtures::cut;
using fixtures::cutBy;
using fixtures::makeImage;
using fixtures::poke;
using vuzazo::Failure;
using vuzazo::FailureRow;
using vuzazo::kFailures;

namespace {

using namespace vuzazo::hostrec;

const VuzazoModule& module() { return VuzazoModule::shipped(); }

// 6 bytes of header and 16 of entry. The offsets in the rows build on this: the file's type is at
// 2 and its count at 4, the entry's colour count at 8 and image offset at 18, the bit count at
// kImage + 14. The 16 colours take 64 bytes after the 40 of the bitmap header, so a cut at kImage
// + 40 + 63 leaves the table one byte short.
constexpr size_t kImage = 22;  // the one image's block, after the header and one entry

// What one way of reaching a row has to work with, and the host's own blocks it
// passed in (checked unlocked afterwards).
struct Attempt {
  PlatformSpy& spy;
  // The sweep reads the flags of these after the trigger has returned, so the blocks have to be
  // alive then. That is why decode, save and showFileData keep their records in statics.
  std::vector<HGLOBAL> hostBlocks;
};

using Trigger = std::function<LONG_PTR(Attempt&)>;

struct Way {
  const char* how;
  Trigger trigger;
};

// The ways of bringing about one row of the module's failure table.
struct Reach {
  Failure failure;
  std::vector<Way> ways;  // empty: not reachable in the module
  // Required when ways is empty: the sweep stops at a row that has neither a way nor a reason, and
  // prints the reasons at the end.
  const char* unreachable = nullptr;
};

// --- files ----------------------------------------------------------------

std::vector<uint8_t> sixteen() { return buildIcon({makeImage(8, 8, 16)}); }
std::vector<uint8_t> blackWhite() { return buildIcon({makeImage(8, 8, 2)}); }

// Icons of true colour alone: their image is opened as 256 colours.
std::vector<uint8_t> trueColour32() { return fixtures::buildIconFile({fixtures::softAlphaEntry(16)}); }
std::vector<uint8_t> pngIcon() { return fixtures::buildIconFile({fixtures::pngIconEntry(20)}); }
// The first IDAT byte changed: the chunk's CRC fails.
std::vector<uint8_t> crcBroken(std::vector<uint8_t> b) {
  // The bound makes sure that b[i + 4], the first data byte after the chunk type, exists. Bytes
  // without an IDAT come back unchanged.
  for (size_t i = 0; i + 4 < b.size(); ++i)
    if (b[i] == 'I' && b[i + 1] == 'D' && b[i + 2] == 'A' && b[i + 3] == 'T') {
      // Flipping one bit changes the byte whatever it was, and the CRC stored after the data is
      // left as it is.
      b[i + 4] ^= 0x40;
      break;
    }
  return b;
}

// --- the exports, as the host calls them -------------------------------------

LONG_PTR inspect(Attempt& run, const std::vector<uint8_t>& bytes, const std::function<void(PlatformSpy&)>& faults) {
  TempFile file(bytes);
  HostFile open(file.openRead());
  // Set as the last thing before the export, since the numbers in the rows count its calls in
  // order. For a 16-colour icon GlobalAlloc 1 is the record and 2 the palette table; for true
  // colour 1 is the working memory, 2 the record and 3 the palette block.
  faults(run.spy);
  HGLOBAL handle = module().qvIcoGetFileData(open.get(), 0, 0, 0);
  run.spy.clearFaults();
  // Null and kMinusOne are failure results. Any other handle is a record that the host now owns,
  // so a temporary HostRecord takes it over; the value returned below then serves just as a number
  // to compare.
  if (handle != nullptr && handle != kMinusOne) HostRecord(handle, &run.spy);
  return reinterpret_cast<LONG_PTR>(handle);
}

// Answers 1 so that decoding goes on to the next row; the case of the fourth row's read relies on
// the first three being accepted.
LONG WINAPI acceptRow(LONG, LONG, LONG, LONG, LONG, void**, LONG, LONG, LONG) { return 1; }

// Opens the file (its record is then the host's), changes the record as the test
// says, and decodes the file without its last `shortBy` bytes with the faults set.
LONG_PTR decode(Attempt& run, const std::vector<uint8_t>& bytes, const std::function<void(PlatformSpy&)>& faults,
                const std::function<void(HostRecord&)>& change = nullptr, size_t shortBy = 0) {
  TempFile whole(bytes);
  HGLOBAL handle;
  {
    // The inner scope closes the whole file before the second, possibly shorter one is made, which
    // stands for a file cut since it was opened.
    HostFile open(whole.openRead());
    handle = module().qvIcoGetFileData(open.get(), 0, 0, 0);
  }
  static std::vector<HostRecord> kept;  // outlives the checks; freed with the program
  kept.emplace_back(handle, &run.spy);
  HostRecord& record = kept.back();
  run.spy.clearReports();
  if (change) change(record);
  run.hostBlocks.push_back(record.handle());
  TempFile file(cutBy(bytes, shortBy));
  HostFile open(file.openRead());
  // Not set any earlier, or the opening would use the faults up. From here Lread 1 reads the mask
  // and the rows follow, so the fourth row is Lread 5; GlobalLock 2 is the lock of the row block.
  faults(run.spy);
  const LONG result = module().qvIcoFileRead(open.get(), 0, record.handle(), 0, acceptRow, 0);
  run.spy.clearFaults();
  return result;
}

// The defaults describe a record that needs no resizing at the start, so the first GlobalReAlloc
// of such a save is already the last one of the export. The case for RecordNotResized passes 700
// bytes and tag 0 to bring on the earlier one.
struct SaveRecipe {
  SIZE_T size = 762;
  uint32_t tag = 26;
  int32_t dataType = 8;
};

LONG_PTR save(Attempt& run, const SaveRecipe& recipe, const std::function<void(PlatformSpy&)>& faults) {
  // Moveable, since the export reallocates the host's record and the handle kept here has to stay
  // good; zeroed, so that fields not set below have a known value.
  HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, recipe.size);
  auto* b = static_cast<uint8_t*>(GlobalLock(record));
  // Writes four bytes, low byte first, and skips a field that would reach past the end of a record
  // made smaller than usual.
  auto put = [b, &recipe](size_t at, uint32_t v) {
    if (at + 4 <= recipe.size)
      for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  put(kWidth, 32);
  put(kHeight, 32);
  put(kDataType, uint32_t(recipe.dataType));
  put(kTag, recipe.tag);
  GlobalUnlock(record);
  static std::vector<HGLOBAL> kept;  // the host's records, freed with the program
  kept.push_back(record);
  run.hostBlocks.push_back(record);
  RowSource source(32, 32, recipe.dataType, [](uint32_t x, uint32_t y) { return uint8_t((x + y) % 16); });
  TempFile target;
  HostFile file(target.createForWrite());
  // From here Lwrite 1 is the directory header, 2 the entry, 3 the bitmap header, 4 the palette
  // and 5 the first row. With 32 rows the last one is number 36, so the mask is Lwrite 37; another
  // image height would change that number.
  faults(run.spy);
  const LONG result = module().qvIcoFileWrite(file.get(), record, source.context(), RowSource::proc());
  run.spy.clearFaults();
  return result;
}

LONG_PTR showFormatInfo() { return module().qvIcoShowDlgFormatInfo(0, nullptr, 0); }

LONG_PTR showFileData(Attempt& run) {
  // One record serves all calls: it is made on the first and stays alive for the sweep's lock
  // check, also when the call comes from inside twenty open dialogs.
  static FileInfoRecord record;
  run.hostBlocks.push_back(record.handle());
  return module().qvIcoShowDlgFileData(0, nullptr, record.handle(), 0, 0, 0);
}

// Twenty dialogs open, each shown from inside the one before; the one more that
// `last` opens finds the table full. Its result is the trigger's.
LONG_PTR withTableFull(Attempt& run, const std::function<LONG_PTR(Attempt&)>& last) {
  // Counts the open dialogs. The call below opens the first, whose callback makes this 1 and opens
  // the second, and so on. In the callback of the twentieth it reaches 20, and `last` tries to
  // open the twenty-first.
  int depth = 0;
  LONG_PTR lastResult = 99;
  FakeDialog fake(module().handle, run.spy, [&](const DialogCall&) -> INT_PTR {
    if (++depth < 20) return showFormatInfo();
    // Kept apart, because the outermost showFormatInfo gives the result of the first dialog, not
    // of the one refused.
    lastResult = last(run);
    return 1;
  });
  showFormatInfo();
  return lastResult;
}

// A dialog procedure meets a window of no dialog of the module's, while no
// dialog is open: the host called it itself.
LONG_PTR strayMessage(exports::DlgProc procedure) {
  return procedure(reinterpret_cast<HWND>(0x0000BEE0), WM_NULL, 0, 0);
}

void none(PlatformSpy&) {}
// The closure holds its own copies of fn and nth, since it runs later, when inspect, decode or
// save calls it. nth counts from 1.
std::function<void(PlatformSpy&)> failNth(Fn fn, int nth) {
  return [fn, nth](PlatformSpy& s) { s.failNth(fn, nth); };
}
std::function<void(PlatformSpy&)> failEvery(Fn fn) {
  return [fn](PlatformSpy& s) { s.failEvery(fn); };
}

// --- how each row of the failure table is reached ------------------------------

std::vector<Reach> reaches() {
  return {
      {Failure::StringNotLoaded,
       {{"inspection of a file of another type, no string loads",
         [](Attempt& r) { return inspect(r, poke(sixteen(), 2, 2, 2), failEvery(Fn::LoadStringA)); }},
        {"a save whose header is written short, no string loads",
         [](Attempt& r) {
           return save(r, {}, [](PlatformSpy& s) {
             s.failNth(Fn::Lwrite, 1);
             s.failEvery(Fn::LoadStringA);
           });
         }}}},
      {Failure::DialogBlockNotAllocated,
       {{"qvIcoShowDlgFormatInfo",
         [](Attempt& r) {
           r.spy.failNth(Fn::GlobalAlloc, 1);
           return showFormatInfo();
         }},
        {"qvIcoShowDlgFileData",
         [](Attempt& r) {
           r.spy.failNth(Fn::GlobalAlloc, 1);
           return showFileData(r);
         }}}},
      {Failure::DialogTableFull,
       {{"qvIcoShowDlgFormatInfo",
         [](Attempt& r) { return withTableFull(r, [](Attempt&) { return showFormatInfo(); }); }},
        {"qvIcoShowDlgFileData", [](Attempt& r) { return withTableFull(r, showFileData); }}}},
      {Failure::DialogBlockNotFound,
       {},
       "each show export releases only the block it allocated itself, and nothing else in the module releases a "
       "dialog block, so after the dialog call the block is always found; param_table_test reaches the report by "
       "compiling the table into the test program"},
      {Failure::DialogWindowUnknown,
       {{"DlgProcFormatInfo", [](Attempt&) { return strayMessage(module().DlgProcFormatInfo); }},
        {"DlgProcIcoInfo", [](Attempt&) { return strayMessage(module().DlgProcIcoInfo); }}}},
      {Failure::FormatInfoDialogNotCreated,
       {{"DialogBoxParamA fails",
         [](Attempt& r) {
           r.spy.failEvery(Fn::DialogBoxParamA);
           return showFormatInfo();
         }}}},
      {Failure::DescriptorNotAllocated,
       {{"GlobalAlloc fails",
         [](Attempt& r) {
           r.spy.failNth(Fn::GlobalAlloc, 1);
           return reinterpret_cast<LONG_PTR>(module().qvIcoGetFormatInfo());
         }},
        {"GlobalLock fails",
         [](Attempt& r) {
           r.spy.failNth(Fn::GlobalLock, 1);
           return reinterpret_cast<LONG_PTR>(module().qvIcoGetFormatInfo());
         }}}},
      {Failure::HeaderShort,
       {{"a file of 5 bytes", [](Attempt& r) { return inspect(r, cut(sixteen(), 5), none); }},
        {"the read comes up short", [](Attempt& r) { return inspect(r, sixteen(), failNth(Fn::Lread, 1)); }}}},
      {Failure::HeaderNotIcon,
       {{"reserved 1", [](Attempt& r) { return inspect(r, poke(sixteen(), 0, 1, 2), none); }},
        {"type 2", [](Attempt& r) { return inspect(r, poke(sixteen(), 2, 2, 2), none); }}}},
      {Failure::EntryShort,
       {{"the file ends inside the entry", [](Attempt& r) { return inspect(r, cut(sixteen(), 21), none); }},
        {"idCount beyond the file", [](Attempt& r) { return inspect(r, poke(sixteen(), 4, 0xFFFF, 2), none); }}}},
      {Failure::BitmapHeaderShort,
       {{"the file ends inside it", [](Attempt& r) { return inspect(r, cut(sixteen(), kImage + 39), none); }},
        {"its offset past the end", [](Attempt& r) { return inspect(r, poke(sixteen(), 18, 5000, 4), none); }}}},
      {Failure::BitmapHeaderNot40,
       {{"biSize 108", [](Attempt& r) { return inspect(r, poke(sixteen(), kImage, 108, 4), none); }},
        {"no entry chosen", [](Attempt& r) { return inspect(r, poke(sixteen(), 4, 0, 2), none); }}}},
      {Failure::RecordNotAllocated,
       {{"GlobalAlloc fails", [](Attempt& r) { return inspect(r, sixteen(), failNth(Fn::GlobalAlloc, 1)); }}}},
      {Failure::DepthUnsupported,
       {{"colour count 4, no bit count",
         [](Attempt& r) { return inspect(r, poke(poke(sixteen(), 8, 4, 1), kImage + 14, 0, 2), none); }}}},
      {Failure::HostPaletteNotMade,
       {{"hostCreatePalette fails",
         [](Attempt& r) { return inspect(r, blackWhite(), failNth(Fn::HostCreatePalette, 1)); }}}},
      {Failure::PaletteNotMade,
       {{"no memory for the table", [](Attempt& r) { return inspect(r, sixteen(), failNth(Fn::GlobalAlloc, 2)); }},
        {"the table cut short", [](Attempt& r) { return inspect(r, cut(sixteen(), kImage + 40 + 63), none); }},
        {"CreatePalette fails", [](Attempt& r) { return inspect(r, sixteen(), failNth(Fn::CreatePalette, 1)); }}}},
      {Failure::TrueColourCutShort,
       {{"a PNG icon cut short", [](Attempt& r) { return inspect(r, cutBy(pngIcon(), 20), none); }},
        {"a 32-bit icon whose rows lie past the end",
         [](Attempt& r) { return inspect(r, cutBy(trueColour32(), 16 * 16 * 4), none); }}}},
      {Failure::TrueColourUnreadable,
       {{"a PNG icon whose image data fails its CRC",
         [](Attempt& r) { return inspect(r, crcBroken(pngIcon()), none); }}}},
      {Failure::TrueColourNoMemory,
       {{"GlobalAlloc fails for the working memory",
         [](Attempt& r) { return inspect(r, trueColour32(), failNth(Fn::GlobalAlloc, 1)); }},
        {"GlobalLock fails for the working memory",
         [](Attempt& r) { return inspect(r, pngIcon(), failNth(Fn::GlobalLock, 1)); }},
        {"GlobalAlloc fails for the record",
         [](Attempt& r) { return inspect(r, trueColour32(), failNth(Fn::GlobalAlloc, 2)); }}}},
      {Failure::TrueColourPaletteNotMade,
       {{"GlobalAlloc fails for the palette block",
         [](Attempt& r) { return inspect(r, trueColour32(), failNth(Fn::GlobalAlloc, 3)); }},
        {"CreatePalette fails", [](Attempt& r) { return inspect(r, pngIcon(), failNth(Fn::CreatePalette, 1)); }}}},
      {Failure::PropertiesDialogNotCreated,
       {{"DialogBoxParamA fails",
         [](Attempt& r) {
           r.spy.failEvery(Fn::DialogBoxParamA);
           return showFileData(r);
         }}}},
      {Failure::RecordTagWrong,
       {{"tag 25", [](Attempt& r) { return decode(r, sixteen(), none, [](HostRecord& h) { h.setU32(kTag, 25); }); }}}},
      {Failure::RowBlockNotAllocated,
       {{"GlobalAlloc fails", [](Attempt& r) { return decode(r, sixteen(), failNth(Fn::GlobalAlloc, 1)); }},
        {"a record too large for any buffer",
         [](Attempt& r) { return decode(r, sixteen(), none, [](HostRecord& h) { h.setU32(kWidth, 0x40000000u); }); }}}},
      {Failure::RowBlockNotLocked,
       {{"its GlobalLock fails", [](Attempt& r) { return decode(r, sixteen(), failNth(Fn::GlobalLock, 2)); }}}},
      {Failure::MaskShort,
       {{"the file one byte short", [](Attempt& r) { return decode(r, sixteen(), none, nullptr, 1); }},
        {"the read comes up short", [](Attempt& r) { return decode(r, sixteen(), failNth(Fn::Lread, 1)); }}}},
      {Failure::RowShort,
       {{"the fourth row's read comes up short",
         [](Attempt& r) { return decode(r, sixteen(), failNth(Fn::Lread, 5)); }}}},
      {Failure::TrueColourBlockNotAllocated,
       {{"GlobalAlloc fails", [](Attempt& r) { return decode(r, pngIcon(), failNth(Fn::GlobalAlloc, 1)); }}}},
      {Failure::TrueColourBlockNotLocked,
       {{"its GlobalLock fails", [](Attempt& r) { return decode(r, pngIcon(), failNth(Fn::GlobalLock, 2)); }}}},
      {Failure::TrueColourNotReread,
       {{"the file cut short since it was opened",
         [](Attempt& r) { return decode(r, pngIcon(), none, nullptr, 20); }}}},
      {Failure::RecordNotResized,
       {{"GlobalReAlloc fails",
         [](Attempt& r) {
           return save(r, {700, 0, 8}, failNth(Fn::GlobalReAlloc, 1));
         }}}},
      {Failure::DataTypeRefused,
       {{"data type 4",
         [](Attempt& r) {
           return save(r, {762, 26, 4}, none);
         }}}},
      {Failure::DirectoryNotWritten,
       {{"header written short", [](Attempt& r) { return save(r, {}, failNth(Fn::Lwrite, 1)); }},
        {"entry written short", [](Attempt& r) { return save(r, {}, failNth(Fn::Lwrite, 2)); }}}},
      {Failure::BitmapHeaderNotWritten,
       {{"written short", [](Attempt& r) { return save(r, {}, failNth(Fn::Lwrite, 3)); }}}},
      {Failure::PaletteNotWritten,
       {{"no memory for it", [](Attempt& r) { return save(r, {}, failNth(Fn::GlobalAlloc, 1)); }},
        {"written short",
         [](Attempt& r) {
           return save(r, {762, 26, 64}, failNth(Fn::Lwrite, 4));
         }}}},
      {Failure::RecordNotUpdated,
       {{"the last GlobalReAlloc fails", [](Attempt& r) { return save(r, {}, failNth(Fn::GlobalReAlloc, 1)); }}}},
      {Failure::RowBufferNotAllocated,
       {{"GlobalAlloc fails", [](Attempt& r) { return save(r, {}, failNth(Fn::GlobalAlloc, 3)); }}}},
      {Failure::RowBufferNotLocked,
       {{"GlobalLock fails", [](Attempt& r) { return save(r, {}, failNth(Fn::GlobalLock, 4)); }}}},
      {Failure::RowNotWritten,
       {{"the first row written short", [](Attempt& r) { return save(r, {}, failNth(Fn::Lwrite, 5)); }}}},
      {Failure::MaskNotWritten, {{"written short", [](Attempt& r) { return save(r, {}, failNth(Fn::Lwrite, 37)); }}}},
  };
}

// One string for four numbers, so that a mismatch shows both sets in full: codes(1, 2, 3, 4) gives
// "1/2/3/4".
std::string codes(int operation, int stage, int step, int id) {
  return std::to_string(operation) + "/" + std::to_string(stage) + "/" + std::to_string(step) + "/" +
         std::to_string(id);
}

TEST(ReportSweep, EveryRowIsReportedOnceWithItsCodesTextAndResultAndLeavesNothing) {
  const std::vector<Reach> all = reaches();
  int reached = 0, ways = 0;
  std::string unreachable;
  for (const FailureRow& row : kFailures) {
    const std::string name =
        codes(row.operation, row.stage, row.step, row.messageId) + " " + row.name + " (" + row.what + ")";
    std::vector<const Reach*> found;
    for (const Reach& reach : all)
      if (reach.failure == row.failure) found.push_back(&reach);
    ASSERT_EQ(found.size(), 1u) << name << ": every row of the module's table needs exactly one entry here";
    const Reach& reach = *found[0];
    if (reach.ways.empty()) {
      ASSERT_NE(reach.unreachable, nullptr) << name << ": neither reached nor said why not";
      unreachable += "\n  " + name + ": " + reach.unreachable;
      continue;
    }
    ++reached;
    for (const Way& way : reach.ways) {
      ++ways;
      const std::string what = name + ", " + way.how;
      PlatformSpy spy(module().handle);
      Attempt run{spy, {}};
      const LONG_PTR result = way.trigger(run);
      EXPECT_EQ(result, LONG_PTR{row.result}) << what;
      ASSERT_EQ(spy.reports().size(), 1u) << what;
      const Report& r = spy.reports()[0];
      EXPECT_EQ(codes(r.operation, r.stage, r.step, r.messageId),
                codes(row.operation, row.stage, row.step, row.messageId))
          << what;
      ASSERT_NE(messageText(row.messageId), nullptr) << what;
      EXPECT_EQ(r.text, messageText(row.messageId)) << what;
      EXPECT_EQ(spy.leftovers(), "") << what;
      for (HGLOBAL block : run.hostBlocks)
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << what << ": a block of the host's is still locked";
    }
  }
  EXPECT_EQ(all.size(), vuzazo::kFailureCount) << "a way of reaching a failure the module does not have";
  std::printf("report sweep: %d of %d rows reached in the module, by %d ways; not reached:%s\n", reached,
              int(vuzazo::kFailureCount), ways, unreachable.c_str());
}

}  // namespace
