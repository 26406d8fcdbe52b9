// zlib's crc32, answered by the module's own CRC-32. zlib's inflate refers to
// crc32 only for gzip streams, which the module never inflates, but the
// reference alone would link the library's crc32 with its 8 KiB of tables into a
// module that must stay under 96 KiB. This definition comes before libz.a on the
// link line, so the library's is never taken.
#include <zlib.h>

#include "core/image/crc32.h"

extern "C" uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
  // zlib's own answer for no buffer: the initial value.
  if (buf == Z_NULL) return 0;
  return vuzazo::crc32Update(static_cast<uint32_t>(crc), buf, len);
}
