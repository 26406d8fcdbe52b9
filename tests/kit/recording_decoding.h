// A fake of decoding's platform for the native tests and the fuzzer of the walk.
// It logs every call as " name" (" name!" when refused; rows as " row<number>/
// <flags>" when logRows is set; reports as " report:<name>"), can refuse the row
// block's allocation or lock ("block", "lock"), can stop the walk at the nth row
// with a value of the host's (`refused` and `stopped` say whether either came),
// keeps each row's number and flags and, when keepRow is set, a copy of its
// first keepRow(width) bytes, and can read a record's palette back from a
// LOGPALETTE. The block is exactly as large as asked and filled with `fill`; a
// row that reaches outside it is counted, not copied. A caller's onRow sees
// every row as it comes, with the block, for checks of its own. A fuzzer hands
// in reusedBlock to take the row block from a block it keeps between runs;
// block() is then empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/interface/failures.h"
#include "core/ico/decoding_walk.h"
#include "tests/kit/exact_block.h"

namespace fixtures {

struct DeliveredRow {
  const uint8_t* row;
  uint32_t number, width, flags;
  uint32_t index;  // rows delivered before this one
  const uint8_t* block;
  size_t blockSize;
};

class RecordingDecoding final : public vuzazo::DecodingPlatform {
 public:
  explicit RecordingDecoding(std::string refuse = "") : refuse_(std::move(refuse)) {}

  // Set before the walk.
  uint8_t fill = 0;                                 // the block's bytes as handed out
  bool logRows = false;                             // log each row delivered
  std::function<uint32_t(uint32_t width)> keepRow;  // bytes of each row to keep; unset: none
  std::function<void(const DeliveredRow&)> onRow;
  int stopAtRow = 0;  // the nth row delivered (from 1) returns stopValue
  int32_t stopValue = 0;
  uint32_t paletteHandle = 0;           // the one handle whose palette reads back (0: none)
  std::vector<uint8_t> logicalPalette;  // its LOGPALETTE; fewer than 256 entries read nothing
  ExactBlock* reusedBlock = nullptr;    // where the row block comes from; unset: a block of its own

  // What the walk did.
  std::string log;
  std::vector<uint32_t> blockSizes;
  std::vector<std::vector<uint8_t>> rows;  // kept bytes, bottom row first
  std::vector<uint32_t> numbers, flags;
  uint32_t rowsOutsideBlock = 0;
  std::vector<uint32_t> handles;  // palette handles asked for
  std::vector<vuzazo::Failure> reports;
  bool refused = false;  // the call to refuse came and was refused
  bool stopped = false;  // the row to stop at came and returned stopValue
  const std::vector<uint8_t>& block() const { return block_; }

  bool allocateRowBlock(uint32_t size) override {
    if (!note("block")) return false;
    blockSizes.push_back(size);
    if (reusedBlock) {
      blockData_ = reusedBlock->take(size);
      std::memset(blockData_, fill, size);
    } else {
      block_.assign(size, fill);
      blockData_ = block_.data();
    }
    blockSize_ = size;
    return true;
  }
  uint8_t* lockRowBlock() override { return note("lock") ? blockData_ : nullptr; }
  int32_t deliverRow(uint8_t* row, uint32_t rowNumber, uint32_t width, uint32_t rowFlags) override {
    if (logRows) log += " row" + std::to_string(rowNumber) + "/" + std::to_string(rowFlags);
    if (onRow) onRow({row, rowNumber, width, rowFlags, uint32_t(numbers.size()), blockData_, blockSize_});
    numbers.push_back(rowNumber);
    flags.push_back(rowFlags);
    if (keepRow) {
      const size_t n = keepRow(width);
      const uint8_t* begin = blockData_;
      if (row < begin || n > blockSize_ || row > begin + (blockSize_ - n)) {
        ++rowsOutsideBlock;
        rows.emplace_back();
      } else {
        rows.emplace_back(row, row + n);
      }
    }
    if (!stopAtRow || int(numbers.size()) != stopAtRow) return 1;
    stopped = true;
    return stopValue;
  }
  bool readRecordPalette(uint32_t handle, uint8_t (*rgb)[3]) override {
    handles.push_back(handle);
    if (handle == 0 || handle != paletteHandle || logicalPalette.size() < 4 + 4 * 256u) return false;
    for (uint32_t i = 0; i < 256; ++i) std::memcpy(rgb[i], &logicalPalette[4 + 4 * i], 3);
    return true;
  }
  void report(vuzazo::Failure failure) override {
    log += std::string(" report:") + vuzazo::failureRow(failure).name;
    reports.push_back(failure);
  }

 private:
  bool note(const char* call) {
    const bool refusal = refuse_ == call;
    refused |= refusal;
    log += std::string(" ") + call + (refusal ? "!" : "");
    return !refusal;
  }
  std::string refuse_;
  std::vector<uint8_t> block_;
  uint8_t* blockData_ = nullptr;
  size_t blockSize_ = 0;
};

}  // namespace fixtures
