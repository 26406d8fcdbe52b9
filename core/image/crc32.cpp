#include "core/image/crc32.h"

#include "core/common/bytes.h"

namespace vuzazo {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected

struct CrcTable {
  uint32_t entries[256];
};

constexpr CrcTable makeTable() {
  CrcTable table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Low bit first: n = 128 shifts down to 1 in seven rounds, and the eighth leaves kPolynomial
    // itself.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    table.entries[n] = c;
  }
  return table;
}

constexpr CrcTable kTable = makeTable();

// The check value of the standard: the CRC of "123456789".
constexpr uint32_t checkValue() {
  const char digits[] = "123456789";
  uint32_t c = 0xFFFFFFFFu;
  for (int i = 0; i < 9; ++i) c = kTable.entries[(c ^ static_cast<uint8_t>(digits[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}
static_assert(checkValue() == 0xCBF43926u, "CRC-32 table");

}  // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, size_t count) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  // Four bytes a step over the same table: taken in as one little-endian word
  // and folded into the CRC at once, byte by byte from its lowest, as the byte
  // loop would, with one read and one test of the end for all four.
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    c ^= loadU32(bytes + i);
    c = kTable.entries[c & 0xFF] ^ (c >> 8);
    c = kTable.entries[c & 0xFF] ^ (c >> 8);
    c = kTable.entries[c & 0xFF] ^ (c >> 8);
    c = kTable.entries[c & 0xFF] ^ (c >> 8);
  }
  for (; i < count; ++i) c = kTable.entries[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace vuzazo
