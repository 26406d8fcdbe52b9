#include "core/image/png_zlib_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/image/png_reader.h"
#include "tests/kit/png_writer.h"

namespace vuzazo {
namespace {

// Bytes that need the whole 32 KiB window: a block of noise repeated at 30 KiB.
std::vector<uint8_t> farRepeats() {
  std::vector<uint8_t> bytes(120 * 1024);
  uint32_t state = 7;
  for (size_t i = 0; i < bytes.size(); ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = i >= 30 * 1024 ? bytes[i - 30 * 1024] : static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

struct Inflated {
  int init = Z_OK, last = Z_OK;
  std::vector<uint8_t> out;
};

Inflated inflateInArena(const std::vector<uint8_t>& compressed, size_t outSize, ZlibArena* arena) {
  Inflated result;
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  useZlibArena(&zs, arena);
  result.init = inflateInit(&zs);
  if (result.init != Z_OK) return result;
  result.out.resize(outSize);
  zs.next_out = result.out.data();
  zs.avail_out = static_cast<uInt>(outSize);
  // In pieces, as the reader feeds it: inflate then keeps its window (in one
  // Z_FINISH call it would not need one).
  for (size_t at = 0; at < compressed.size() && result.last == Z_OK; at += 1024) {
    zs.next_in = const_cast<Bytef*>(compressed.data() + at);
    zs.avail_in = static_cast<uInt>(compressed.size() - at < 1024 ? compressed.size() - at : 1024);
    result.last = inflate(&zs, Z_NO_FLUSH);
  }
  inflateEnd(&zs);
  return result;
}

TEST(PngZlibArena, HoldsInflateAndItsWholeWindow) {
  const std::vector<uint8_t> data = farRepeats();
  const std::vector<uint8_t> compressed = fixtures::zlibCompress(data, 9);
  ASSERT_LT(compressed.size(), data.size() / 2);  // the far repeats were found
  std::vector<uint8_t> memory(kPngZlibArenaBytes + 64);
  // Off the allocation's own alignment, as a slice of work memory may be.
  ZlibArena arena{memory.data() + 3, kPngZlibArenaBytes, 0};
  const Inflated got = inflateInArena(compressed, data.size(), &arena);
  ASSERT_EQ(got.init, Z_OK);
  EXPECT_EQ(got.last, Z_STREAM_END);
  EXPECT_TRUE(got.out == data);
  EXPECT_GT(arena.used, 32u * 1024);  // the window came from the arena
  EXPECT_LE(arena.used, arena.size);
}

TEST(PngZlibArena, TooSmallAnArenaIsZlibsMemoryError) {
  const std::vector<uint8_t> data = farRepeats();
  const std::vector<uint8_t> compressed = fixtures::zlibCompress(data, 9);
  std::vector<uint8_t> memory(kPngZlibArenaBytes);

  ZlibArena tiny{memory.data(), 1024, 0};
  EXPECT_EQ(inflateInArena(compressed, data.size(), &tiny).init, Z_MEM_ERROR);

  // Room for inflate's state but not its window: the first inflate fails.
  ZlibArena probe{memory.data(), memory.size(), 0};
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  useZlibArena(&zs, &probe);
  ASSERT_EQ(inflateInit(&zs), Z_OK);
  inflateEnd(&zs);
  ZlibArena stateOnly{memory.data(), probe.used + 1024, 0};
  const Inflated got = inflateInArena(compressed, data.size(), &stateOnly);
  EXPECT_EQ(got.init, Z_OK);
  EXPECT_EQ(got.last, Z_MEM_ERROR);
  EXPECT_LE(stateOnly.used, stateOnly.size);
}

}  // namespace
}  // namespace vuzazo
