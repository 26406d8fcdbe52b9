#include "tools/digest/native_delivery.h"

#include <cstring>

#include "core/common/byte_source.h"
#include "core/common/bytes.h"
#include "core/interface/failures.h"
#include "core/interface/image_file_info.h"
#include "core/ico/decoding_walk.h"
#include "core/ico/inspection_walk.h"
#include "tests/kit/recording_decoding.h"

namespace vuzazo::digest {
namespace {

// A LOGPALETTE as the platform lays it out: version and count (16 bits each),
// then red, green, blue and flags per entry.
constexpr size_t kLogCount = 2;
constexpr size_t kLogEntries = 4;

Report reportOf(Failure failure) {
  const FailureRow& row = failureRow(failure);
  return {row.operation, row.stage, row.step, row.messageId};
}

std::vector<Report> reportsOf(const std::vector<Failure>& failures) {
  std::vector<Report> out;
  for (Failure f : failures) out.push_back(reportOf(f));
  return out;
}

// Inspection's platform in memory: every block granted, 96 pixels per inch, the
// host's palette and every palette made. Working memory is handed out holding
// 0xA5, not zeros: a walk that read a byte before writing it would then deliver
// otherwise than the DLL does, and the lanes would disagree.
class MemoryInspection final : public InspectionPlatform {
 public:
  static constexpr uint32_t kHostPalette = 0x1002;
  static constexpr uint32_t kMadePalette = 0x2002;

  bool allocateRecord(uint32_t size) override {
    record.assign(size, 0);
    return true;
  }
  uint8_t* lockRecord() override { return record.data(); }
  bool displayResolution(int32_t* x, int32_t* y) override {
    *x = 96;
    *y = 96;
    return true;
  }
  uint32_t hostPalette() override { return kHostPalette; }
  bool openColourTable(uint32_t rawSize, uint32_t logicalSize, uint8_t** raw, uint8_t** logical) override {
    raw_.assign(rawSize, 0);
    logical_.assign(logicalSize, 0);
    *raw = raw_.data();
    *logical = logical_.data();
    return true;
  }
  uint32_t createPalette(const uint8_t* logical) override {
    const size_t count = loadU16(logical + kLogCount);
    made.assign(logical, logical + kLogEntries + 4 * count);
    return kMadePalette;
  }
  void closeColourTable() override {}
  uint8_t* takeWork(uint32_t size) override {
    work_.assign(size, 0xA5);
    return work_.data();
  }
  void releaseWork() override { work_.clear(); }
  uint8_t* openPaletteBlock(uint32_t size) override {
    logical_.assign(size, 0);
    return logical_.data();
  }
  void closePaletteBlock() override {}
  void report(Failure failure) override { reports.push_back(failure); }

  std::vector<uint8_t> record;
  std::vector<uint8_t> made;  // the LOGPALETTE of the last palette made
  std::vector<Failure> reports;

 private:
  std::vector<uint8_t> raw_, logical_, work_;
};

// The palette the record's handle stands for, as the host reads it back.
std::vector<Rgb> recordPalette(const MemoryInspection& inspection, uint32_t handle) {
  if (handle == MemoryInspection::kHostPalette) return hostTwoColourPalette();
  std::vector<Rgb> palette;
  if (handle != MemoryInspection::kMadePalette || inspection.made.size() < kLogEntries) return palette;
  const size_t count = loadU16(inspection.made.data() + kLogCount);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = inspection.made.data() + kLogEntries + 4 * i;
    palette.push_back({e[0], e[1], e[2]});
  }
  return palette;
}

}  // namespace

FileDigest digestNative(const std::vector<uint8_t>& bytes) {
  FileDigest digest;
  BufferSource file(bytes.data(), bytes.size());
  MemoryInspection inspection;
  const InspectionResult inspected = inspectFile(file, inspection);
  if (!inspected.ok) {
    digest.inspectionRefused(inspected.result, reportsOf(inspection.reports));
    return digest;
  }
  const uint8_t* r = inspection.record.data();
  RecordFields fields;
  fields.width = loadU32(r + info::kWidth);
  fields.height = loadU32(r + info::kHeight);
  fields.dataType = loadI32(r + info::kDataType);
  fields.bitsPerPixel = loadI32(r + info::kBitsPerPixel);
  fields.colorCount = loadU16(r + info::kColorCount);
  fields.whiteIndex = r[info::kWhiteIndex];
  const uint32_t handle = loadU32(r + info::kPalette);
  digest.record(fields, recordPalette(inspection, handle));

  fixtures::RecordingDecoding decoding;
  // The palette handle reads back what inspection made, as GetPaletteEntries
  // reads the record's palette in the DLL.
  decoding.paletteHandle = handle == MemoryInspection::kMadePalette ? handle : 0;
  decoding.logicalPalette = inspection.made;
  decoding.onRow = [&digest](const fixtures::DeliveredRow& row) {
    digest.row(row.number, row.width, row.flags, row.row);
  };
  const int32_t result = decodeRows(file, inspection.record.data(), decoding);
  digest.decoded(result, reportsOf(decoding.reports));
  return digest;
}

}  // namespace vuzazo::digest
