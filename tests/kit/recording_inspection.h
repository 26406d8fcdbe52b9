// A fake of inspection's platform for the native tests and the fuzzer of the
// walks. It logs every call as " name" (" name!" when refused; reports as
// " report:<name>"), can refuse one call by its name and which one of its kind
// ("work#2" refuses the second working block; `refused` says whether it came),
// keeps the record, a copy of the logical palette each palette is made from,
// the reports and the sizes of the working blocks asked for, and says what the
// walk holds and how it broke the platform's contract (`misuse`: a block taken
// twice, given back that was not taken, a palette made from a block not handed
// out or of a size the module does not read). Every block it hands out is
// exactly as large as asked, so a walk that reaches past one faults under
// AddressSanitizer; the working memory is filled with workFill, so that a walk
// counting on zeros shows it. A fuzzer hands in reusedWork to take the working
// memory from a block it keeps between runs.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "core/interface/failures.h"
#include "core/ico/inspection_platform.h"
#include "core/ico/inspection_plan.h"
#include "tests/kit/exact_block.h"

namespace fixtures {

class RecordingInspection final : public vuzazo::InspectionPlatform {
 public:
  explicit RecordingInspection(std::string refuse = "") {
    const size_t hash = refuse.find('#');
    refuse_ = refuse.substr(0, hash);
    nth_ = hash == std::string::npos ? 1 : std::stoi(refuse.substr(hash + 1));
  }

  // Set before the walk.
  int32_t dpiX = 96, dpiY = 120;  // the display's resolution
  uint8_t workFill = 0xA5;        // the working memory's bytes as handed out
  ExactBlock* reusedWork = nullptr;  // where the working memory comes from; unset: a block of its own

  static constexpr uint32_t kHostPalette = 7;
  static constexpr uint32_t kPalette = 0x3003;

  // What the walk did.
  std::string log;
  std::string misuse;  // each breach of the contract, "; "-separated; empty when none
  std::vector<uint8_t> record;
  std::vector<uint8_t> palette;  // the logical block the last palette was made from
  std::vector<vuzazo::Failure> reports;
  std::vector<uint32_t> workSizes;
  int workTaken = 0, workReleased = 0;
  int palettesMade = 0;  // the host's and the created ones
  bool refused = false;  // the call to refuse came and was refused
  bool tableHeld = false, workHeld = false, paletteBlockHeld = false;
  bool holdsNothing() const { return !tableHeld && !workHeld && !paletteBlockHeld; }
  // The entries of the last palette made.
  uint32_t paletteSize() const { return palette.size() >= 4 ? vuzazo::loadU16(&palette[vuzazo::kLogPaletteCount]) : 0; }

  bool allocateRecord(uint32_t size) override {
    if (!record.empty()) breach("the record allocated twice");
    if (!note("record")) return false;
    record.assign(size, 0);
    return true;
  }
  uint8_t* lockRecord() override {
    if (record.empty()) breach("the record locked before it was allocated");
    return note("lock") ? record.data() : nullptr;
  }
  bool displayResolution(int32_t* x, int32_t* y) override {
    *x = dpiX;
    *y = dpiY;
    return note("resolution");
  }
  uint32_t hostPalette() override {
    if (!note("hostPalette")) return 0;
    ++palettesMade;
    return kHostPalette;
  }
  bool openColourTable(uint32_t rawSize, uint32_t logicalSize, uint8_t** raw, uint8_t** logical) override {
    if (tableHeld) breach("the colour table opened twice");
    tableHeld = true;
    if (!note("table")) return false;
    raw_.assign(rawSize, 0);
    logical_.assign(logicalSize, 0);
    *raw = raw_.data();
    *logical = logical_.data();
    return true;
  }
  uint32_t createPalette(const uint8_t* logical) override {
    if (!note("palette")) return 0;
    if (!(tableHeld || paletteBlockHeld) || logical != logical_.data() || logical_.size() < 4) {
      breach("a palette made from another block");
      return 0;
    }
    const uint32_t n = vuzazo::loadU16(logical + vuzazo::kLogPaletteCount);
    if (vuzazo::loadU16(logical + vuzazo::kLogPaletteVersion) != vuzazo::kLogPaletteVersion300)
      breach("palette version");
    if (n != 16 && n != 256) breach("a palette of a size the module does not read");
    if (vuzazo::kLogPaletteEntries + vuzazo::kPaletteEntrySize * n > logical_.size())
      breach("palette entries past their block");
    if (tableHeld && !paletteBlockHeld && vuzazo::kRgbQuadSize * n > raw_.size()) breach("colour table past its block");
    palette.assign(logical_.begin(), logical_.end());
    ++palettesMade;
    return kPalette;
  }
  void closeColourTable() override {
    if (!tableHeld) breach("a colour table closed that was not opened");
    tableHeld = false;
    note("close");
  }
  uint8_t* takeWork(uint32_t size) override {
    if (workHeld) breach("working memory taken twice");
    workHeld = true;
    ++workTaken;
    if (!note("work")) return nullptr;
    workSizes.push_back(size);
    if (reusedWork) {
      uint8_t* work = reusedWork->take(size);
      std::memset(work, workFill, size);
      return work;
    }
    work_.assign(size, workFill);
    return work_.data();
  }
  void releaseWork() override {
    if (!workHeld) breach("working memory released that was not taken");
    workHeld = false;
    ++workReleased;
    note("release");
  }
  uint8_t* openPaletteBlock(uint32_t size) override {
    if (paletteBlockHeld) breach("the palette block opened twice");
    paletteBlockHeld = true;
    if (!note("paletteBlock")) return nullptr;
    logical_.assign(size, 0);
    return logical_.data();
  }
  void closePaletteBlock() override {
    if (!paletteBlockHeld) breach("a palette block closed that was not opened");
    paletteBlockHeld = false;
    note("closePalette");
  }
  void report(vuzazo::Failure failure) override {
    log += std::string(" report:") + vuzazo::failureRow(failure).name;
    reports.push_back(failure);
  }

 private:
  bool note(const char* call) {
    const bool refusal = refuse_ == call && ++seen_ == nth_;
    refused |= refusal;
    log += std::string(" ") + call + (refusal ? "!" : "");
    return !refusal;
  }
  void breach(const char* what) { misuse += (misuse.empty() ? "" : "; ") + std::string(what); }
  std::string refuse_;
  int nth_ = 1;
  int seen_ = 0;
  std::vector<uint8_t> raw_, logical_, work_;
};

}  // namespace fixtures
