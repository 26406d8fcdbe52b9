// A ByteSource over bytes in memory that records what a reader asks of it: every
// seek and read in order (" s<offset>", " r<count>"), how many reads and bytes,
// and the furthest byte handed out. It can refuse every seek, and one read (the
// nth) can give nothing, as a file that fails under a reader does.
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

  bool seek(uint32_t offset) override {
    log += " s" + std::to_string(offset);
    return !refuseSeek && inner_.seek(offset);
  }
  uint32_t read(void* buffer, uint32_t count) override {
    log += " r" + std::to_string(count);
    if (++reads == emptyRead) return 0;
    const uint32_t n = inner_.read(buffer, count);
    bytesRead += n;
    if (inner_.position() > furthest) furthest = inner_.position();
    return n;
  }

  // Set before the reader runs.
  bool refuseSeek = false;
  uint32_t emptyRead = 0;  // this read (counted from 1) gives nothing; 0: none

  // What the reader asked.
  std::string log;
  uint32_t reads = 0;
  uint32_t bytesRead = 0;
  size_t furthest = 0;

 private:
  vuzazo::BufferSource inner_;
};

}  // namespace fixtures
