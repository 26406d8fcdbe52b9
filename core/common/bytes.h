// Little-endian field access over byte buffers: the one way file bytes and host
// records are read and written. No struct is ever cast over bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

inline uint16_t loadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t loadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t loadI32(const uint8_t* p) { return static_cast<int32_t>(loadU32(p)); }

inline void storeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void storeU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void storeI32(uint8_t* p, int32_t v) { storeU32(p, static_cast<uint32_t>(v)); }

// A bounded view of bytes read from somewhere. Every read says whether the bytes
// were there; nothing is read past the end.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }
  // True when [offset, offset + length) lies inside the view; never wraps.
  bool has(size_t offset, size_t length) const { return offset <= size_ && length <= size_ - offset; }

  bool u8(size_t offset, uint8_t* out) const {
    if (!has(offset, 1)) return false;
    *out = data_[offset];
    return true;
  }
  bool u16le(size_t offset, uint16_t* out) const {
    if (!has(offset, 2)) return false;
    *out = loadU16(data_ + offset);
    return true;
  }
  bool u32le(size_t offset, uint32_t* out) const {
    if (!has(offset, 4)) return false;
    *out = loadU32(data_ + offset);
    return true;
  }
  const uint8_t* at(size_t offset, size_t length) const { return has(offset, length) ? data_ + offset : nullptr; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace vuzazo
