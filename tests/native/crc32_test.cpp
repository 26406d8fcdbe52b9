// The module's CRC-32 against zlib's: the PNG reader checks every chunk with it,
// and the shipped module gives it to zlib in place of zlib's own, so it must agree
// with zlib's crc32 for any bytes, whole or in pieces, from any starting CRC.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/image/crc32.h"

namespace vuzazo {
namespace {

TEST(Crc32, AgreesWithZlibWholeAndInPieces) {
  std::vector<uint8_t> bytes(70000);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = uint8_t(state >> 16);
  }
  for (size_t length : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(255), size_t(4096), bytes.size()}) {
    const uint32_t zlib = uint32_t(crc32(0L, bytes.data(), uInt(length)));
    EXPECT_EQ(crc32Update(0, bytes.data(), length), zlib) << length << " bytes";
    // Split anywhere, the running CRC carries over as zlib's does.
    for (size_t split : {size_t(0), length / 3, length}) {
      const uint32_t first = crc32Update(0, bytes.data(), split);
      EXPECT_EQ(crc32Update(first, bytes.data() + split, length - split), zlib) << length << " split at " << split;
    }
  }
  const uint8_t iend[] = {'I', 'E', 'N', 'D'};
  EXPECT_EQ(crc32Update(0, iend, 4), 0xAE426082u) << "the CRC every PNG's IEND chunk carries";
  EXPECT_EQ(crc32Update(0x12345678u, bytes.data(), 100), uint32_t(crc32(0x12345678uL, bytes.data(), 100)));
}

// The loop takes four bytes a step and the rest one at a time: every short
// length from every start within a word, so each count of leftover bytes
// follows each count of whole words, against zlib.
TEST(Crc32, AgreesWithZlibForEveryShortLengthFromEveryStart) {
  std::vector<uint8_t> bytes(64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 97 + 31);
  for (size_t start = 0; start < 4; ++start)
    for (size_t length = 0; length + start <= 44; ++length)
      EXPECT_EQ(crc32Update(0x9abcdef0u, bytes.data() + start, length),
                uint32_t(crc32(0x9abcdef0uL, bytes.data() + start, uInt(length))))
          << length << " bytes from " << start;
}

}  // namespace
}  // namespace vuzazo
