#include "core/image/png_inflate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/kit/png_writer.h"

namespace vuzazo {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that need the whole 32 KiB window: a block of noise repeated at 30 KiB.
Bytes farRepeats(size_t size) {
  Bytes bytes(size);
  uint32_t state = 7;
  for (size_t i = 0; i < bytes.size(); ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = i >= 30 * 1024 ? bytes[i - 30 * 1024] : static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

struct InflateRun {
  Inflated got;
  Bytes image;  // the first imageBytes bytes written
};

// Inflates with the decompressor's memory off the allocation's own alignment,
// as a slice of work memory may be, and the output exactly as large as allowed.
InflateRun inflateAll(const Bytes& stream, size_t imageBytes) {
  Bytes inflater(kPngInflaterBytes + 3);
  Bytes out(imageBytes + kPngInflateSlack);
  InflateRun run;
  run.got = inflateZlib(stream.data(), stream.size(), out.data(), imageBytes, inflater.data() + 3);
  run.image.assign(out.begin(), out.begin() + static_cast<long>(imageBytes));
  return run;
}

TEST(PngInflate, AWholeStreamEndsWithItsChecksumChecked) {
  const Bytes data = farRepeats(120 * 1024);
  const Bytes stream = fixtures::zlibCompress(data, 9);
  ASSERT_LT(stream.size(), data.size() / 2);  // the far repeats were found
  const InflateRun run = inflateAll(stream, data.size());
  EXPECT_EQ(run.got.end, InflateEnd::Ended);
  EXPECT_EQ(run.got.produced, data.size());
  EXPECT_EQ(run.got.checksumBytes, 4u);
  EXPECT_TRUE(run.got.checksumGood);
  EXPECT_TRUE(run.image == data);

  Bytes wrong = stream;
  wrong.back() ^= 1;
  EXPECT_FALSE(inflateAll(wrong, data.size()).got.checksumGood);
  Bytes cut(stream.begin(), stream.end() - 2);
  EXPECT_EQ(inflateAll(cut, data.size()).got.checksumBytes, 2u);
}

// A stream that goes on past the image fills it whole, its last match
// included, however far it would go; within the room past the image it still
// ends, and says how much it holds.
TEST(PngInflate, AStreamLongerThanTheImageFillsItWhole) {
  const Bytes data = farRepeats(200 * 1024);
  const Bytes stream = fixtures::zlibCompress(data, 9);
  for (size_t image : {size_t{1}, size_t{31 * 1024 + 7}, data.size() - kPngInflateSlack - 1}) {
    const InflateRun run = inflateAll(stream, image);
    EXPECT_EQ(run.got.end, InflateEnd::Full) << image;
    EXPECT_TRUE(std::equal(run.image.begin(), run.image.end(), data.begin())) << image;
  }
  const InflateRun within = inflateAll(stream, data.size() - 300);
  EXPECT_EQ(within.got.end, InflateEnd::Ended);
  EXPECT_EQ(within.got.produced, data.size());
  EXPECT_TRUE(std::equal(within.image.begin(), within.image.end(), data.begin()));
}

// Stored blocks put each output byte at a known place: a broken second block
// header is a fault at output byte 65535, and one in data the stream holds is
// a fault wherever the image ends; so is a stream cut short of its end.
TEST(PngInflate, AFaultOrAStreamCutShortIsBad) {
  const Bytes data = farRepeats(70000);
  Bytes stream = fixtures::zlibCompress(data, 0);
  const size_t secondBlock = 2 + 5 + 65535;
  ASSERT_EQ(stream[2] & 1, 0);  // the first block is not the last
  Bytes broken = stream;
  broken[secondBlock + 3] ^= 0xff;  // its NLEN no longer the complement of LEN
  EXPECT_EQ(inflateAll(broken, 68000).got.end, InflateEnd::Bad);
  EXPECT_EQ(inflateAll(broken, 60000).got.end, InflateEnd::Bad);
  const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(secondBlock + 100));
  EXPECT_EQ(inflateAll(cut, 68000).got.end, InflateEnd::Bad);
}

TEST(PngInflate, ZlibHeaders) {
  struct Case {
    const char* what;
    uint8_t cmf, flg;
    bool good;
  } cases[] = {
      {"deflate, 32 KiB window", 0x78, 0x9c, true}, {"deflate, 256-byte window", 0x08, 0x1d, true},
      {"window of 64 KiB", 0x88, 0x98, false},      {"method 7", 0x77, 0x09, false},
      {"check bits wrong", 0x78, 0x9d, false},      {"preset dictionary", 0x78, 0xbb, false},
  };
  for (const Case& c : cases) {
    const uint8_t header[2] = {c.cmf, c.flg};
    EXPECT_EQ(zlibHeaderGood(header), c.good) << c.what;
  }
}

}  // namespace
}  // namespace vuzazo
