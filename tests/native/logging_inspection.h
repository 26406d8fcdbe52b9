// A fake of inspection's platform for the native tests of the walks: it logs
// every call as " name" (" name!" when refused), can refuse one call (`refuse`
// names it and, after '#', which one of its kind: "work#2" refuses the second
// working block), keeps the record, the logical palette and the reports, and
// checks that working memory and the palette block are taken and given back in
// pairs. Its working memory is filled with 0xA5, so a walk that counts on zeros
// shows it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/interface/failures.h"
#include "core/ico/inspection_walk.h"

namespace vuzazo {

class LoggingInspection final : public InspectionPlatform {
 public:
  explicit LoggingInspection(std::string refuse = "") {
    const size_t hash = refuse.find('#');
    refuse_ = refuse.substr(0, hash);
    nth_ = hash == std::string::npos ? 1 : std::stoi(refuse.substr(hash + 1));
  }

  bool allocateRecord(uint32_t size) override {
    if (!note("record")) return false;
    record.assign(size, 0);
    return true;
  }
  uint8_t* lockRecord() override { return note("lock") ? record.data() : nullptr; }
  bool displayResolution(int32_t* x, int32_t* y) override {
    *x = 96;
    *y = 120;
    return note("resolution");
  }
  uint32_t hostPalette() override { return note("hostPalette") ? 7 : 0; }
  bool openColourTable(uint32_t rawSize, uint32_t logicalSize, uint8_t** raw, uint8_t** logical) override {
    if (!note("table")) return false;
    raw_.assign(rawSize, 0);
    logical_.assign(logicalSize, 0);
    *raw = raw_.data();
    *logical = logical_.data();
    return true;
  }
  uint32_t createPalette(const uint8_t* logical) override {
    if (!note("palette")) return 0;
    palette.assign(logical, logical + logical_.size());
    return kPalette;
  }
  void closeColourTable() override { note("close"); }
  uint8_t* takeWork(uint32_t size) override {
    EXPECT_FALSE(workHeld) << "working memory taken twice";
    workHeld = true;
    ++workTaken;
    if (!note("work")) return nullptr;
    workSizes.push_back(size);
    work_.assign(size, 0xA5);  // the walk may not count on zeros
    return work_.data();
  }
  void releaseWork() override {
    EXPECT_TRUE(workHeld) << "working memory released that was not taken";
    workHeld = false;
    ++workReleased;
    note("release");
  }
  uint8_t* openPaletteBlock(uint32_t size) override {
    paletteBlockHeld = true;
    if (!note("paletteBlock")) return nullptr;
    logical_.assign(size, 0);
    return logical_.data();
  }
  void closePaletteBlock() override {
    EXPECT_TRUE(paletteBlockHeld);
    paletteBlockHeld = false;
    note("closePalette");
  }
  void report(Failure failure) override {
    log += std::string(" report:") + failureRow(failure).name;
    reports.push_back(failure);
  }

  static constexpr uint32_t kPalette = 0x3003;
  std::string log;
  std::vector<uint8_t> record, palette;
  std::vector<Failure> reports;
  std::vector<uint32_t> workSizes;
  int workTaken = 0, workReleased = 0;
  bool workHeld = false, paletteBlockHeld = false;

 private:
  bool note(const std::string& call) {
    const bool refused = call == refuse_ && ++seen_ == nth_;
    log += " " + call + (refused ? "!" : "");
    return !refused;
  }
  std::string refuse_;
  int nth_ = 1;
  int seen_ = 0;
  std::vector<uint8_t> raw_, logical_, work_;
};

}  // namespace vuzazo
