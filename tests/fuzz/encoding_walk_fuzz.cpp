// Drives the encoder's walk with an arbitrary host image and a platform that can
// fail at any one of its calls. The input gives the record (its size, tag, data
// type, width, height and palette handle, every other byte), the palette's
// entries and how many it claims, the rows' pixels, whether the host's cells hold
// no row, and which of the platform's calls fails (a row asked for then gives 0 or
// -1). Every block the fake hands out is exactly as large as asked, so a write
// past the row buffer or the palette blocks, or a read past a host row, faults
// under AddressSanitizer. Checked on every run: at most one report; a report
// exactly when the result is a failure's, none on success or on a stop by the
// host; nothing left held; the record untouched unless the save completed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/interface/failures.h"
#include "core/interface/image_file_info.h"
#include "core/ico/encoding_walk.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/kit/recording_encoding.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

// The input's fixed front, then the palette's entries, then the rows' bytes.
struct Front {
  uint8_t type;         // below 128: 8 or 64 by its low bit; else the signed byte itself
  uint16_t recordSize;  // the host's block holds 1 + this % 1100 bytes
  uint8_t flags;        // kTagged, kNullRows, kStopCancel, kClaimMore
  uint32_t width;
  uint32_t height;
  uint32_t palette;
  uint8_t failCall;  // the nth call that can fail, fails; 0: none
  uint8_t entries;   // palette entries given (this % 20)
};
constexpr size_t kFrontSize = 18;
constexpr uint8_t kTagged = 1, kNullRows = 2, kStopCancel = 4, kClaimMore = 8;
// Rows longer than this are served as cells without a row: the walk reads at
// most the sampled columns, and a fake row of megabytes per call is only time.
constexpr uint32_t kLongestRow = 1u << 16;

Front readFront(const uint8_t* d) {
  return {d[0], loadU16(d + 1), d[3], loadU32(d + 4), loadU32(d + 8), loadU32(d + 12), d[16], d[17]};
}

std::vector<uint8_t> frontBytes(const Front& f) {
  std::vector<uint8_t> b(kFrontSize);
  b[0] = f.type;
  storeU16(b.data() + 1, f.recordSize);
  b[3] = f.flags;
  storeU32(b.data() + 4, f.width);
  storeU32(b.data() + 8, f.height);
  storeU32(b.data() + 12, f.palette);
  b[16] = f.failCall;
  b[17] = f.entries;
  return b;
}

void writeSeeds(const std::string& dir) {
  struct Seed {
    const char* name;
    Front front;
  };
  const Seed seeds[] = {
      {"sixteen-32.bin", {0, 761, kTagged, 32, 32, 0, 0, 0}},
      {"blackwhite-64.bin", {1, 761, kTagged, 64, 64, 0, 0, 0}},
      {"sixteen-40x20-palette.bin", {0, 761, kTagged, 40, 20, 0x1234, 0, 5}},
      {"blackwhite-17x1-palette-claims.bin", {1, 761, kTagged | kClaimMore, 17, 1, 0x88, 0, 3}},
      {"another-tag.bin", {0, 761, 0, 32, 32, 0, 0, 0}},
      {"record-too-small.bin", {1, 699, kTagged, 33, 100, 0, 0, 0}},
      {"indexed256-refused.bin", {0x84, 761, kTagged, 32, 32, 0, 0, 0}},
      {"null-rows.bin", {0, 761, kTagged | kNullRows, 300, 5000, 0, 0, 0}},
      {"wide-and-high.bin", {0, 761, kTagged, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0}},
      {"fails-at-a-row.bin", {0, 761, kTagged | kStopCancel, 32, 32, 0, 16, 0}},
      {"fails-at-the-mask.bin", {1, 761, kTagged, 32, 32, 0, 77, 0}},
      // Without a palette handle the calls are: the record, three writes of
      // the headers, the palette's blocks, its seek and write, the row buffer
      // and its lock, the seek to the rows, then a fetch and a write for each of
      // the 32 rows, the mask's write, the record made full.
      {"another-tag-not-resized.bin", {0, 761, 0, 32, 32, 0, 2, 0}},
      {"host-stops-at-row-2.bin", {0, 761, kTagged, 32, 32, 0, 13, 0}},
      {"host-cancels-at-row-3.bin", {1, 761, kTagged | kStopCancel, 32, 32, 0, 15, 0}},
      {"mask-not-written.bin", {0, 761, kTagged, 32, 32, 0, 75, 0}},
      {"record-not-updated.bin", {1, 761, kTagged, 32, 32, 0, 76, 0}},
  };
  auto write = [&dir](const std::string& name, const Front& front) {
    std::vector<uint8_t> b = frontBytes(front);
    for (uint32_t i = 0; i < 4u * (front.entries % 20) + 256; ++i) b.push_back(uint8_t(i * 37 + 11));
    writeSeed(dir, name, b);
  };
  for (const Seed& s : seeds) write(s.name, s.front);
  // Then every call before the rows' failing in turn, each at its own step:
  // the record, the directory, the header, the palette's blocks and its
  // writing, the row buffer.
  for (uint8_t n = 1; n <= 11; ++n)
    write("fails-at-call-" + std::to_string(n) + ".bin", {0, 761, kTagged, 32, 32, 0x1234, n, 5});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VUZAZO_WRITE_SEEDS")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kFrontSize) return 0;
  const Front f = readFront(data);
  const int32_t dataType = f.type < 128 ? (f.type & 1 ? info::DT_BLACKWHITE : info::DT_INDEXED16) : int8_t(f.type);
  const uint8_t* rest = data + kFrontSize;
  size_t left = size - kFrontSize;

  fixtures::RecordingEncoding p;
  p.record.resize(1 + f.recordSize % 1100);
  for (size_t i = 0; i < p.record.size(); ++i) p.record[i] = left ? rest[i % left] : uint8_t(i);
  if (p.record.size() >= info::kDataType + 4) storeI32(p.record.data() + info::kDataType, dataType);
  if (p.record.size() >= info::kWidth + 4) storeU32(p.record.data() + info::kWidth, f.width);
  if (p.record.size() >= info::kHeight + 4) storeU32(p.record.data() + info::kHeight, f.height);
  if (p.record.size() >= info::kPalette + 4) storeU32(p.record.data() + info::kPalette, f.palette);
  if ((f.flags & kTagged) && p.record.size() >= info::kTagOffset + 4)
    storeU32(p.record.data() + info::kTagOffset, info::kTag);
  const std::vector<uint8_t> before = p.record;

  const size_t paletteBytes = std::min<size_t>(4u * (f.entries % 20), left);
  p.paletteGiven.assign(rest, rest + paletteBytes);
  if (f.flags & kClaimMore) p.paletteClaims = 255;
  rest += paletteBytes;
  left -= paletteBytes;

  // Rows as long as the record's width needs in the host's form, filled from the input.
  const uint64_t rowBytes = dataType == info::DT_BLACKWHITE ? (uint64_t(f.width) + 7) / 8 : f.width;
  p.nullRows = (f.flags & kNullRows) || rowBytes > kLongestRow;
  p.rowBytes = static_cast<uint32_t>(p.nullRows ? 0 : rowBytes);
  p.fillRow = [rest, left, n = p.rowBytes](uint32_t rowNumber, uint8_t* row) {
    for (uint32_t i = 0; i < n && left; ++i) row[i] = rest[(uint64_t(rowNumber) * 31 + i) % left];
  };
  p.failCall = f.failCall;
  p.failedRowValue = (f.flags & kStopCancel) ? -1 : 0;

  const int32_t result = encodeIcon(p);

  check(p.reports.size() <= 1, "more than one report");
  check(p.holdsNothing(), "a block or lock left held");
  check(p.rowsAsked <= 32, "more than 32 rows asked for");
  for (uint32_t w : p.widthsAsked) check(w == f.width, "a row asked for with another width");
  if (p.stopped) {
    check(p.reports.empty(), "a stop by the host reported");
    check(result == 0 || result == -1, "a stop not ending with the host's value");
  } else if (result == 1) {
    check(p.reports.empty(), "a report on success");
  } else {
    check(p.reports.size() == 1, "a failure without its report");
    const FailureRow& row = failureRow(p.reports[0]);
    check(row.operation == OP_FILE_WRITE, "a failure reported under another operation");
    check(result == row.result, "the result is not the failure's");
  }
  if (result == 1) {
    const bool bw = dataType == info::DT_BLACKWHITE;
    check(p.file.size() == (bw ? 326u : 766u), "a written file of the wrong length");
    check(p.record.size() == info::kSize && loadU32(p.record.data() + info::kTagOffset) == info::kTag,
          "a saved record not full and tagged");
  } else {
    // Not updated: at most resized and tagged.
    for (size_t i = 0; i < before.size() && i < p.record.size(); ++i)
      check((i >= info::kTagOffset && i < info::kTagOffset + 4) || p.record[i] == before[i],
            "a record changed by a save that did not complete");
  }
  if (!p.reports.empty() && p.reports[0] == Failure::DataTypeRefused) check(p.file.empty(), "a refused type written");
  return 0;
}
