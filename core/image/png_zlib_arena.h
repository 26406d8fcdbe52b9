// zlib's own allocations for the PNG reader, from a bump arena in the caller's
// work memory: the core never allocates. Freeing is a no-op, as everything goes
// at once when decoding ends; a request beyond the arena fails, which zlib
// reports as Z_MEM_ERROR.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace vuzazo {

struct ZlibArena {
  uint8_t* base = nullptr;
  size_t size = 0;
  size_t used = 0;
};

// Points the stream's zalloc, zfree and opaque at the arena.
void useZlibArena(z_stream* stream, ZlibArena* arena);

}  // namespace vuzazo
