// Every prefix of icon files of each depth, from no bytes to the whole file, met
// as the host meets a file: inspected, and when inspection takes it, decoded from
// the same prefix. Each prefix fails with the report of the first thing it lacks
// (the header, an entry, the bitmap header, the colour table, the mask) and that
// report's result, or opens and decodes to the very rows of the whole file; and
// none leaves anything of the module's behind or the host's record locked, or
// touches a byte past the end of a working block of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/host_side/host_record_layout.h"
#include "tests/kit/icon_builder.h"
#include "tests/wine/harness/host_record.h"
#include "tests/wine/harness/message_texts.h"
#include "tests/wine/harness/module.h"
#include "tests/wine/harness/platform_spy.h"
#include "tests/wine/harness/row_sink.h"
#include "tests/wine/harness/temp_file.h"

using fixtures::buildIcon;
using fixtures::IconImage;
using fixtures::makeImage;
using fixtures::storedRowSize;

namespace {

using namespace vuzazo::hostrec;

// Transparent pixels stored as index 0, as many writers leave them.
IconImage storedAsZero(IconImage image) {
  for (size_t i = 0; i < image.mask.size(); ++i)
    if (image.mask[i]) image.pixels[i] = 0;
  return image;
}

struct Fixture {
  const char* what;
  std::vector<IconImage> images;
  size_t chosen;
  unsigned tableEntries;  // colour table entries inspection reads (0: the host's palette)
  size_t rowBytes;        // bytes of each delivered row the host may copy
};

std::vector<Fixture> fixturesOfEachDepth() {
  return {
      {"2 colours, 17 x 3", {masked(makeImage(17, 3, 2), 2)}, 0, 0, storedRowSize(17, 1)},
      {"16 colours, 32 x 32", {masked(makeImage(32, 32, 16), 7, 5)}, 0, 16, 2 * size_t(storedRowSize(32, 4))},
      {"8 colours, 7 x 5", {masked(makeImage(7, 5, 8), 3)}, 0, 16, 2 * size_t(storedRowSize(7, 4))},
      {"256 colours, 30 x 5", {masked(makeImage(30, 5, 0), 3, 200)}, 0, 256, storedRowSize(30, 8)},
      // The chosen image comes first: a prefix that holds all of it opens and
      // decodes whole, wherever the second image is cut.
      {"16 colours, 9 x 9, before a larger 256-colour image",
       {masked(makeImage(9, 9, 16), 4), makeImage(24, 24, 0)},
       0,
       16,
       2 * size_t(storedRowSize(9, 4))},
      // No white in the table: transparent pixels take an unused index made
      // white, read from the rows and mask only when they are whole.
      {"256 colours without white, 20 x 6",
       {storedAsZero(masked(makeImage(20, 6, 0), 4))},
       0,
       256,
       storedRowSize(20, 8)},
      {"16 colours without white, every index used, 11 x 4",
       {masked(makeImage(11, 4, 16), 9)},
       0,
       16,
       2 * size_t(storedRowSize(11, 4))},
      {"256 colours, a table of 5 without white, 6 x 6",
       {shortTable(masked(makeImage(6, 6, 0), 5), 5)},
       0,
       5,
       storedRowSize(6, 8)},
  };
}

struct Outcome {
  HGLOBAL inspected;
  int inspectStep;  // 0: opened
  LONG decoded;     // when opened
  int decodeStep;   // 0: no report
  std::vector<std::vector<uint8_t>> rows;
};

class Truncation : public ::testing::Test {
 protected:
  const VuzazoModule& module = VuzazoModule::shipped();
  PlatformSpy spy{module.handle};
  TempFile temp;
  void SetUp() override { spy.guardWorkingBlocks(); }

  // Inspects the bytes and, when they open, decodes them; checks that each
  // failure is reported once and that nothing is left behind.
  Outcome run(const std::vector<uint8_t>& bytes, size_t rowBytes, const std::string& what) {
    temp.rewrite(bytes);
    HostFile file(temp.openRead());
    spy.clearReports();
    Outcome out{module.qvIcoGetFileData(file.get(), 0, 0, 0), 0, 0, 0, {}};
    if (out.inspected == nullptr || out.inspected == kMinusOne) {
      EXPECT_EQ(spy.reports().size(), 1u) << what;
      if (!spy.reports().empty()) {
        const Report& r = spy.reports()[0];
        EXPECT_EQ(r.operation, 731) << what;
        EXPECT_EQ(r.stage, 1) << what;
        EXPECT_EQ(r.text, messageText(r.messageId)) << what;
        out.inspectStep = r.step;
      }
      EXPECT_EQ(spy.leftovers(), "") << what;
      return out;
    }
    EXPECT_TRUE(spy.reports().empty()) << what;
    HostRecord record(out.inspected, &spy);
    const HPALETTE palette = record.palette();
    RowSink sink(rowBytes);
    spy.clearReports();
    out.decoded = module.qvIcoFileRead(file.get(), 0, record.handle(), sink.context(), RowSink::proc(), 0);
    for (const RowCall& c : sink.calls()) out.rows.push_back(c.bytes);
    if (out.decoded != 1) {
      EXPECT_EQ(spy.reports().size(), 1u) << what;
      if (!spy.reports().empty()) {
        const Report& r = spy.reports()[0];
        EXPECT_EQ(r.operation, 732) << what;
        EXPECT_EQ(r.stage, 2) << what;
        EXPECT_EQ(r.text, messageText(r.messageId)) << what;
        out.decodeStep = r.step;
      }
      EXPECT_EQ(record.u32(kPalette), 0u) << what << ": the palette field was not cleared";
      EXPECT_EQ(GetObjectType(palette), 0u) << what << ": the palette was not deleted";
    } else {
      EXPECT_TRUE(spy.reports().empty()) << what;
    }
    EXPECT_EQ(record.lockCount(), 0u) << what;
    EXPECT_EQ(spy.leftovers(), "") << what;
    return out;
  }
};

TEST_F(Truncation, EveryPrefixFailsWithTheReportOfWhatItLacksOrDecodesWhole) {
  size_t prefixes = 0, inspectFailures = 0, decodeFailures = 0, whole = 0;
  for (Fixture& f : fixturesOfEachDepth()) {
    const std::vector<uint8_t> file = buildIcon(f.images);
    const IconImage& image = f.images[f.chosen];
    const size_t entriesEnd = 6 + 16 * f.images.size();
    const size_t header = image.imageOffset + 40;
    const size_t table = header + 4 * f.tableEntries;
    // Pixels, then the mask, which decoding reads first: cut anywhere before the
    // mask's end, the image delivers no row.
    const size_t imageEnd = image.imageOffset + fixtures::buildImageBlock(image).size();
    const Outcome reference = run(file, f.rowBytes, std::string(f.what) + ", whole");
    ASSERT_EQ(reference.decoded, 1) << f.what;
    ASSERT_EQ(reference.rows.size(), image.height) << f.what;

    for (size_t n = 0; n <= file.size(); ++n) {
      ++prefixes;
      const std::string what =
          std::string(f.what) + ", " + std::to_string(n) + " of " + std::to_string(file.size()) + " bytes";
      const Outcome o = run(std::vector<uint8_t>(file.begin(), file.begin() + n), f.rowBytes, what);
      const int wantStep = n < 6 ? 1 : n < entriesEnd ? 3 : n < header ? 4 : n < table ? 10 : 0;
      EXPECT_EQ(o.inspectStep, wantStep) << what;
      if (wantStep != 0) {
        ++inspectFailures;
        EXPECT_EQ(o.inspected, wantStep == 10 ? kMinusOne : nullptr) << what;
        continue;
      }
      if (n < imageEnd) {
        ++decodeFailures;
        EXPECT_EQ(o.decoded, 0) << what;
        EXPECT_EQ(o.decodeStep, 3) << what;
        EXPECT_TRUE(o.rows.empty()) << what;
      } else {
        ++whole;
        EXPECT_EQ(o.decoded, 1) << what;
        EXPECT_EQ(o.decodeStep, 0) << what;
        EXPECT_EQ(o.rows, reference.rows) << what;
      }
    }
  }
  std::printf("truncation: %zu prefixes: %zu refused by inspection, %zu by decoding, %zu decoded whole\n", prefixes,
              inspectFailures, decodeFailures, whole);
}

}  // namespace
