/*
 * Checks the little-endian load and store helpers, the reader's bounds and the 32-bit overflow
 * checks, mostly at the last value accepted and the first refused.
 */
#include "core/common/bytes.h"

#include <gtest/gtest.h>

#include "core/common/checked.h"

namespace vuzazo {
namespace {

TEST(Bytes, ReadsAndWritesLeastSignificantByteFirst) {
  uint8_t b[8] = {};
  storeU16(b, 0x4003);
  storeU32(b + 2, 0x11223344);
  // Overwrites the upper half of the value stored at b + 2, so only its two low bytes, 0x44 and
  // 0x33, are checked below.
  storeI32(b + 4, -2);
  EXPECT_EQ(b[0], 0x03);
  EXPECT_EQ(b[1], 0x40);
  EXPECT_EQ(b[2], 0x44);
  EXPECT_EQ(b[3], 0x33);
  EXPECT_EQ(loadU16(b), 0x4003);
  EXPECT_EQ(loadI32(b + 4), -2);
  EXPECT_EQ(loadU32(b + 4), 0xfffffffeu);
}

TEST(Bytes, ReaderRefusesEveryReadThatRunsPastTheEnd) {
  const uint8_t b[6] = {1, 0, 2, 0, 3, 0};
  ByteReader r(b, sizeof b);
  uint16_t v16 = 0;
  uint32_t v32 = 0;
  uint8_t v8 = 0;
  // Offset 4 plus 2 bytes ends exactly at 6, the last place that fits.
  EXPECT_TRUE(r.u16le(4, &v16));
  EXPECT_EQ(v16, 3);
  EXPECT_FALSE(r.u16le(5, &v16));
  EXPECT_TRUE(r.u32le(2, &v32));
  EXPECT_FALSE(r.u32le(3, &v32));
  EXPECT_FALSE(r.u8(6, &v8));
  // An empty range may start at the end but not beyond it.
  EXPECT_TRUE(r.has(6, 0));
  EXPECT_FALSE(r.has(7, 0));
  // A length that would wrap the sum offset + length.
  EXPECT_FALSE(r.has(2, SIZE_MAX));
  EXPECT_EQ(r.at(0, 7), nullptr);
}

TEST(Checked, RefusesResultsThatDoNotFitIn32Bits) {
  uint32_t out = 0;
  EXPECT_TRUE(checkedMul(65536, 65535, &out));
  EXPECT_EQ(out, 65536u * 65535u);
  EXPECT_FALSE(checkedMul(65536, 65536, &out));
  EXPECT_TRUE(checkedAdd(UINT32_MAX - 1, 1, &out));
  EXPECT_FALSE(checkedAdd(UINT32_MAX, 1, &out));
}

}  // namespace
}  // namespace vuzazo
