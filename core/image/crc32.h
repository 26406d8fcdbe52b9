// CRC-32 (ISO 3309, the polynomial of PNG chunks and of zlib's gzip trailer), one
// byte at a time over a 1 KiB table. The PNG reader checks every chunk with it,
// and the module hands it to zlib as zlib's own crc32: the library's version,
// with its 4 KiB of braided tables, is too large for the module's budget.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

// The CRC of bytes following a CRC of what came before (0 to start), as zlib's
// crc32(crc, bytes, count) gives it.
uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, size_t count);

}  // namespace vuzazo
