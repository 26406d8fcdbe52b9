// The host's side of a decoding: a put-form RowTransferProc that records every
// call, its nine words and a copy of the row it was handed, and can stop the
// transfer at a chosen call with a chosen result.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "module/frame/row_transfer.h"

struct RowCall {
  LONG context, zero, row, width, one;
  void** cell;
  LONG flags, minusOne, seven;
  const void* rowAddress;      // what the cell held during the call
  std::vector<uint8_t> bytes;  // bytesPerRow bytes copied from that address
};

class RowSink {
 public:
  explicit RowSink(size_t bytesPerRow) : bytesPerRow_(bytesPerRow) {}

  // Pass context() as the export's context word and proc() as its rowProc.
  LONG context() const { return static_cast<LONG>(reinterpret_cast<intptr_t>(this)); }
  static RowPutProc proc();

  // The call with this 0-based index returns `result` instead of 1.
  void stopAt(size_t callIndex, LONG result) {
    stopIndex_ = callIndex;
    stopResult_ = result;
  }
  // Runs during every call, after it was recorded.
  void onCall(std::function<void(const RowCall&)> hook) { hook_ = std::move(hook); }

  const std::vector<RowCall>& calls() const { return calls_; }

 private:
  static LONG WINAPI receive(LONG context, LONG zero, LONG row, LONG width, LONG one, void** cell, LONG flags,
                             LONG minusOne, LONG seven);
  size_t bytesPerRow_;
  size_t stopIndex_ = SIZE_MAX;
  LONG stopResult_ = 1;
  std::function<void(const RowCall&)> hook_;
  std::vector<RowCall> calls_;
};
