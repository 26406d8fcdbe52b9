// Where the readers get their bytes: a position and reads of up to n bytes that
// say how many came. The module's adapter sits over a host file handle; the tests
// and fuzzers read from a buffer. A reader never assumes more bytes came than were
// reported, so a short file is a short read and nothing more.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vuzazo {

class ByteSource {
 public:
  // Positions the source at offset from its start; false when it cannot get there.
  virtual bool seek(uint32_t offset) = 0;
  // Reads up to count bytes at the current position and moves past them; returns
  // how many came (0 at or past the end).
  virtual uint32_t read(void* buffer, uint32_t count) = 0;

 protected:
  ~ByteSource() = default;
};

// Bytes already in memory. A seek anywhere succeeds, as a file's does; reads past
// the end come up short.
class BufferSource final : public ByteSource {
 public:
  BufferSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool seek(uint32_t offset) override {
    position_ = offset;
    return true;
  }
  uint32_t read(void* buffer, uint32_t count) override {
    if (position_ >= size_) return 0;
    const size_t left = size_ - position_;
    const uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
    if (n != 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
  }
  size_t position() const { return position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace vuzazo
