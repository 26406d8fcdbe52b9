// Reads that must come in full, over any byte source: the walks of inspection and
// decoding test every read this way, so a short file is a short read and the
// point of failure says which read it was.
#pragma once
#include <cstdint>

#include "core/common/byte_source.h"

namespace vuzazo {

// True when exactly count bytes came from where the source stands.
inline bool readWhole(ByteSource& source, void* buffer, uint32_t count) { return source.read(buffer, count) == count; }

// Exactly count bytes at offset. A position the source cannot reach is a short
// read, unless there is nothing to read.
inline bool readWholeAt(ByteSource& source, uint32_t offset, void* buffer, uint32_t count) {
  if (!source.seek(offset)) return count == 0;
  return readWhole(source, buffer, count);
}

}  // namespace vuzazo
