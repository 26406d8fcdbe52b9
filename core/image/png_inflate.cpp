#include "core/image/png_inflate.h"

#include <libdeflate.h>

namespace vuzazo {
namespace {

constexpr size_t kZlibHeaderBytes = 2;
constexpr size_t kChecksumBytes = 4;
constexpr uintptr_t kInflaterAlignment = 16;

// libdeflate allocates through hooks it keeps for the whole process, so the
// memory it is to be given is kept here while one stream inflates: the
// decompressor is its one allocation, and freeing gives nothing back, as
// everything goes when decoding ends. The module decodes one image at a time.
struct InflaterMemory {
  uint8_t* base;
  size_t bytes;
  bool taken;
};
InflaterMemory inflaterMemory;

void* takeInflaterMemory(size_t bytes) {
  if (inflaterMemory.taken || bytes > inflaterMemory.bytes) return nullptr;
  inflaterMemory.taken = true;
  return inflaterMemory.base;
}

void keepInflaterMemory(void*) {}

uint32_t loadU32be(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

}  // namespace

bool zlibHeaderGood(const uint8_t* header) {
  const uint32_t cmf = header[0], flg = header[1];
  const bool deflate = (cmf & 15) == 8 && (cmf >> 4) <= 7;
  const bool presetDictionary = (flg & 0x20) != 0;
  return deflate && !presetDictionary && (cmf * 256 + flg) % 31 == 0;
}

Inflated inflateZlib(const uint8_t* in, size_t inBytes, uint8_t* out, size_t imageBytes, uint8_t* inflater) {
  Inflated result;
  const uintptr_t pad =
      (kInflaterAlignment - reinterpret_cast<uintptr_t>(inflater) % kInflaterAlignment) % kInflaterAlignment;
  inflaterMemory = {inflater + pad, kPngInflaterBytes - pad, false};
  libdeflate_set_memory_allocator(takeInflaterMemory, keepInflaterMemory);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) {
    inflaterMemory = {};
    result.end = InflateEnd::NoMemory;
    return result;
  }
  const uint8_t* deflate = in + kZlibHeaderBytes;
  const size_t deflateBytes = inBytes - kZlibHeaderBytes;
  size_t used = 0, produced = 0;
  const libdeflate_result rc =
      libdeflate_deflate_decompress_ex(d, deflate, deflateBytes, out, imageBytes + kPngInflateSlack, &used, &produced);
  if (rc == LIBDEFLATE_SUCCESS) {
    result.end = InflateEnd::Ended;
    result.produced = produced;
    const size_t after = deflateBytes - used;
    result.checksumBytes = after < kChecksumBytes ? after : kChecksumBytes;
    if (result.checksumBytes == kChecksumBytes)
      result.checksumGood = libdeflate_adler32(1, out, produced) == loadU32be(deflate + used);
  } else if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) {
    result.end = InflateEnd::Full;
  } else {
    result.end = InflateEnd::Bad;
  }
  libdeflate_free_decompressor(d);
  inflaterMemory = {};
  return result;
}

}  // namespace vuzazo
