// The order in which the encoder's walk asks its platform for things, and every
// point where it fails: the Win32 glue only answers these calls, so this order is
// the module's. Each failure is reported once, with its own result, and nothing
// is left held; a stop by the host's row callback ends the save with its value
// and no report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/interface/failures.h"
#include "core/interface/image_file_info.h"
#include "core/ico/encoding_walk.h"
#include "tests/kit/recording_encoding.h"

namespace vuzazo {
namespace {

using fixtures::RecordingEncoding;

// A host record of 32 x 32 pixels: every byte a pattern, then the fields the walk reads.
std::vector<uint8_t> hostRecord(int32_t dataType, uint32_t tag = info::kTag, size_t size = info::kSize,
                                uint32_t palette = 0) {
  std::vector<uint8_t> r(size);
  for (size_t i = 0; i < size; ++i) r[i] = uint8_t(i * 13 + 7);
  storeI32(r.data() + info::kDataType, dataType);
  storeU32(r.data() + info::kWidth, 32);
  storeU32(r.data() + info::kHeight, 32);
  storeU32(r.data() + info::kPalette, palette);
  if (size >= info::kTagOffset + 4) storeU32(r.data() + info::kTagOffset, tag);
  return r;
}

// Source pixel (x, y), y from the top, as a row of the host's form holds it.
uint8_t pixelAt(bool bw, uint32_t x, uint32_t y) { return uint8_t(bw ? (x + y / 3) & 1 : (x * 3 + y) % 16); }

RecordingEncoding hostOf(int32_t dataType, std::vector<uint8_t> record, const std::string& refuse = "") {
  RecordingEncoding p(refuse);
  const bool bw = dataType == info::DT_BLACKWHITE;
  p.record = std::move(record);
  p.rowBytes = bw ? 4 : 32;
  p.fillRow = [bw](uint32_t y, uint8_t* row) {
    for (uint32_t x = 0; x < 32; ++x) {
      if (bw)
        row[x / 8] = uint8_t(row[x / 8] | pixelAt(true, x, y) << (7 - x % 8));
      else
        row[x] = pixelAt(false, x, y);
    }
  };
  return p;
}

// The whole walk of a 32 x 32 source, as the module makes it.
std::string fullLog(bool bw, bool retagged, bool palette) {
  const uint32_t colours = bw ? 2 : 16, rowBytes = bw ? 4 : 16;
  std::string log = " lock size";
  if (retagged) log += " resize762";
  log += " w6 w16 w40 palette" + std::to_string(4 * colours + 2) + "/" + std::to_string(4 * colours + 16);
  if (palette) log += " entries" + std::to_string(colours);
  log += " seek62 w" + std::to_string(4 * colours) + " closePalette rows160 rowlock seek" +
         std::to_string(62 + 4 * colours);
  for (uint32_t y = 0; y < 32; ++y)
    log += " row" + std::to_string(31 - y) + "/" +
           (y == 0    ? "5"
            : y == 31 ? "3"
                      : "1") +
           " w" + std::to_string(rowBytes);
  return log + " w128 resize762 release unlock";
}

TEST(EncodingWalk, WritesThePiecesInTheModulesOrder) {
  struct Case {
    const char* what;
    int32_t dataType;
    uint32_t tag;
    size_t size;
    uint32_t palette;
    bool retagged;
  };
  const Case cases[] = {
      {"16 colours", info::DT_INDEXED16, info::kTag, info::kSize, 0, false},
      {"black and white", info::DT_BLACKWHITE, info::kTag, info::kSize, 0, false},
      {"with a palette handle", info::DT_INDEXED16, info::kTag, info::kSize, 0x1234, false},
      {"a record of another tag", info::DT_INDEXED16, 5, info::kSize, 0, true},
      {"a record too small to hold the tag", info::DT_BLACKWHITE, info::kTag, 700, 0x88, true},
  };
  for (const Case& c : cases) {
    const bool bw = c.dataType == info::DT_BLACKWHITE;
    RecordingEncoding p = hostOf(c.dataType, hostRecord(c.dataType, c.tag, c.size, c.palette));
    p.paletteGiven = {10, 20, 30, 1, 40, 50, 60, 1};
    EXPECT_EQ(encodeIcon(p), 1) << c.what;
    EXPECT_EQ(p.log, fullLog(bw, c.retagged, c.palette != 0)) << c.what;
    EXPECT_TRUE(p.reports.empty()) << c.what;
    EXPECT_TRUE(p.holdsNothing()) << c.what;
    if (c.palette) EXPECT_EQ(p.palettesAsked, std::vector<uint32_t>{c.palette}) << c.what;
    EXPECT_EQ(p.widthsAsked, std::vector<uint32_t>(32, 32)) << c.what;
    // The pieces land where the file's layout puts them: the palette's entries
    // (blue, green, red, 0), then every row, bottom row of the picture first.
    const uint32_t colours = bw ? 2 : 16, rowBytes = bw ? 4 : 16;
    ASSERT_EQ(p.file.size(), bw ? 326u : 766u) << c.what;
    if (c.palette)
      EXPECT_EQ(std::vector<uint8_t>(p.file.begin() + 62, p.file.begin() + 70),
                (std::vector<uint8_t>{30, 20, 10, 0, 60, 50, 40, 0}))
          << c.what;
    for (uint32_t fileRow = 0; fileRow < 32; ++fileRow)
      for (uint32_t x = 0; x < 32; ++x) {
        const uint8_t b = p.file[62 + 4 * colours + fileRow * rowBytes + (bw ? x / 8 : x / 2)];
        const uint8_t got = bw ? (b >> (7 - x % 8)) & 1 : x % 2 ? b & 15 : b >> 4;
        ASSERT_EQ(got, pixelAt(bw, x, 31 - fileRow)) << c.what << " at " << x << ", file row " << fileRow;
      }
    // The record describes the file, under the module's tag.
    ASSERT_EQ(p.record.size(), info::kSize) << c.what;
    EXPECT_EQ(loadU32(p.record.data() + info::kTagOffset), info::kTag) << c.what;
    EXPECT_EQ(loadU32(p.record.data() + info::kPixelOffset), 62 + 4 * colours) << c.what;
  }
}

TEST(EncodingWalk, EveryFailurePointReportsOnceAndHoldsNothing) {
  struct Case {
    const char* what;
    int32_t dataType;
    uint32_t tag;
    const char* refuse;
    const char* tail;     // the log from the failing call on
    const char* failure;  // the row reported
  };
  constexpr int32_t k16 = info::DT_INDEXED16;
  const Case cases[] = {
      {"record not locked", k16, info::kTag, "lock", " lock! report:RecordNotResized release unlock",
       "RecordNotResized"},
      {"record of another tag not resized", k16, 5, "resize", " resize762! report:RecordNotResized release unlock",
       "RecordNotResized"},
      {"256 colours", info::DT_INDEXED256, info::kTag, "", " lock size report:DataTypeRefused release unlock",
       "DataTypeRefused"},
      {"file header short", k16, info::kTag, "w#1", " w6! report:DirectoryNotWritten release unlock",
       "DirectoryNotWritten"},
      {"directory entry short", k16, info::kTag, "w#2", " w16! report:DirectoryNotWritten release unlock",
       "DirectoryNotWritten"},
      {"bitmap header short", k16, info::kTag, "w#3", " w40! report:BitmapHeaderNotWritten release unlock",
       "BitmapHeaderNotWritten"},
      {"no palette blocks", k16, info::kTag, "palette",
       " palette66/80! closePalette report:PaletteNotWritten release unlock", "PaletteNotWritten"},
      {"seek to the palette fails", k16, info::kTag, "seek#1",
       " seek62! closePalette report:PaletteNotWritten release unlock", "PaletteNotWritten"},
      {"palette short", info::DT_BLACKWHITE, info::kTag, "w#4",
       " w8! closePalette report:PaletteNotWritten release unlock", "PaletteNotWritten"},
      {"no row buffer", k16, info::kTag, "rows", " rows160! report:RowBufferNotAllocated release unlock",
       "RowBufferNotAllocated"},
      {"row buffer not locked", k16, info::kTag, "rowlock", " rowlock! report:RowBufferNotLocked release unlock",
       "RowBufferNotLocked"},
      {"seek to the rows fails", k16, info::kTag, "seek#2", " seek126! report:RowNotWritten release unlock",
       "RowNotWritten"},
      {"first row short", k16, info::kTag, "w#5", " w16! report:RowNotWritten release unlock", "RowNotWritten"},
      {"last row short", k16, info::kTag, "w#36", " w16! report:RowNotWritten release unlock", "RowNotWritten"},
      {"mask short", k16, info::kTag, "w#37", " w128! report:MaskNotWritten release unlock", "MaskNotWritten"},
      {"final resize fails", k16, info::kTag, "resize", " resize762! report:RecordNotUpdated release unlock",
       "RecordNotUpdated"},
      {"final resize of a retagged record fails", k16, 5, "resize#2",
       " resize762! report:RecordNotUpdated release unlock", "RecordNotUpdated"},
  };
  std::vector<std::string> covered;
  for (const Case& c : cases) {
    RecordingEncoding p = hostOf(c.dataType, hostRecord(c.dataType, c.tag), c.refuse);
    const int32_t result = encodeIcon(p);
    const std::string tail = c.tail;
    ASSERT_GE(p.log.size(), tail.size()) << c.what << ":" << p.log;
    EXPECT_EQ(p.log.substr(p.log.size() - tail.size()), tail) << c.what << ":" << p.log;
    ASSERT_EQ(p.reports.size(), 1u) << c.what;
    const FailureRow& row = failureRow(p.reports[0]);
    EXPECT_STREQ(row.name, c.failure) << c.what;
    EXPECT_EQ(row.operation, OP_FILE_WRITE) << c.what;
    EXPECT_EQ(result, row.result) << c.what;
    EXPECT_TRUE(p.holdsNothing()) << c.what;
    covered.push_back(row.name);
  }
  // Every row of the encoder's in the failure table has a case above.
  for (const FailureRow& row : kFailures)
    if (row.operation == OP_FILE_WRITE)
      EXPECT_NE(std::find(covered.begin(), covered.end(), row.name), covered.end()) << row.name;
}

TEST(EncodingWalk, AStopByTheHostEndsTheSaveWithItsValueAndNoReport) {
  for (intptr_t stop : {intptr_t(0), intptr_t(-1)}) {
    RecordingEncoding p = hostOf(info::DT_INDEXED16, hostRecord(info::DT_INDEXED16));
    p.stopAtRow = 3;
    p.stopValue = stop;
    EXPECT_EQ(encodeIcon(p), stop) << stop;
    const std::string tail = " row31/5 w16 row30/1 w16 row29/1 release unlock";
    ASSERT_GE(p.log.size(), tail.size());
    EXPECT_EQ(p.log.substr(p.log.size() - tail.size()), tail) << stop;
    EXPECT_TRUE(p.reports.empty()) << stop;
    EXPECT_TRUE(p.holdsNothing()) << stop;
    // The record is not updated: its pixel offset is still the host's.
    EXPECT_EQ(loadU32(p.record.data() + info::kPixelOffset), loadU32(hostRecord(8).data() + info::kPixelOffset));
  }
}

}  // namespace
}  // namespace vuzazo
