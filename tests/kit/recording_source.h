// A ByteSource over bytes in memory that records what a reader asks of it: every
// seek and read in order (" s<offset>", " r<count>"), how many reads and bytes,
// and the furthest byte handed out. It can refuse every seek or only the nth, and
// one read (the nth) can give nothing, as a file that fails under a reader does;
// `failed` says whether that one failure came. A fuzzer turns keepLog off: over
// a whole decoding the log is most of the time spent here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/byte_source.h"

namespace fixtures {

class RecordingSource final : public vuzazo::ByteSource {
 public:
  explicit RecordingSource(const std::vector<uint8_t>& bytes) : inner_(bytes.data(), bytes.size()) {}
  RecordingSource(const uint8_t* data, size_t size) : inner_(data, size) {}

  bool seek(uint32_t offset) override {
    if (keepLog) log += " s" + std::to_string(offset);
    if (++seeks == failSeek) {
      failed = true;
      return false;
    }
    return !refuseSeek && inner_.seek(offset);
  }
  uint32_t read(void* buffer, uint32_t count) override {
    if (keepLog) log += " r" + std::to_string(count);
    if (++reads == emptyRead) {
      failed = true;
      return 0;
    }
    const uint32_t n = inner_.read(buffer, count);
    bytesRead += n;
    if (inner_.position() > furthest) furthest = inner_.position();
    return n;
  }

  // Set before the reader runs.
  bool refuseSeek = false;
  uint32_t failSeek = 0;   // this seek (counted from 1) fails; 0: none
  uint32_t emptyRead = 0;  // this read (counted from 1) gives nothing; 0: none
  bool keepLog = true;

  // What the reader asked.
  std::string log;
  uint32_t seeks = 0, reads = 0;
  bool failed = false;  // the nth seek or read came and failed
  uint32_t bytesRead = 0;
  size_t furthest = 0;

 private:
  vuzazo::BufferSource inner_;
};

}  // namespace fixtures
