/*
 * Serves zlib's allocation calls from one block by moving an offset forward. The hooks must be set
 * before the stream is initialised, and the arena must outlive the stream, which keeps a pointer
 * to it.
 */
#include "core/image/png_zlib_arena.h"

#include "core/common/checked.h"

namespace vuzazo {

namespace {

constexpr size_t kArenaAlignment = 16;

voidpf arenaAlloc(voidpf opaque, uInt items, uInt size) {
  ZlibArena* arena = static_cast<ZlibArena*>(opaque);
  size_t bytes = 0;
  if (!checkedMulSize(items, size, &bytes)) return Z_NULL;
  const uintptr_t at = reinterpret_cast<uintptr_t>(arena->base) + arena->used;
  // Padding follows the absolute address, so base itself needs no alignment: an address ending in
  // 5 gets 11 bytes, an aligned one (16 - 0) % 16 = 0.
  const size_t pad = (kArenaAlignment - at % kArenaAlignment) % kArenaAlignment;
  size_t start = 0, end = 0;
  if (!checkedAddSize(arena->used, pad, &start) || !checkedAddSize(start, bytes, &end) || end > arena->size)
    return Z_NULL;
  arena->used = end;
  return arena->base + start;
}

void arenaFree(voidpf, voidpf) {}

}  // namespace

void useZlibArena(z_stream* stream, ZlibArena* arena) {
  stream->zalloc = arenaAlloc;
  stream->zfree = arenaFree;
  stream->opaque = arena;
}

}  // namespace vuzazo
