/*
 * Records each row call by finding the sink behind the context word and copying the row's bytes,
 * since the module may reuse that memory afterwards.
 */
#include "tests/wine/harness/row_sink.h"

RowPutProc RowSink::proc() { return &RowSink::receive; }

LONG WINAPI RowSink::receive(LONG context, LONG zero, LONG row, LONG width, LONG one, void** cell, LONG flags,
                             LONG minusOne, LONG seven) {
  auto* sink = reinterpret_cast<RowSink*>(static_cast<intptr_t>(context));
  RowCall call{context, zero, row, width, one, cell, flags, minusOne, seven, nullptr, {}};
  if (cell && *cell) {
    call.rowAddress = *cell;
    const auto* bytes = static_cast<const uint8_t*>(*cell);
    call.bytes.assign(bytes, bytes + sink->bytesPerRow_);
  }
  sink->calls_.push_back(std::move(call));
  if (sink->hook_) sink->hook_(sink->calls_.back());
  // The default stop index, SIZE_MAX, matches no call, so each one returns 1.
  return sink->calls_.size() - 1 == sink->stopIndex_ ? sink->stopResult_ : 1;
}
