// A PNG's zlib stream, inflated whole by libdeflate from one span of the image
// data into a buffer of known size. The zlib wrapper (its two-byte header and
// the Adler-32 after the deflate data) is read here, so that the reader can tell
// a stream that ended, one that filled the image and went on, and one whose
// checksum has not come yet. libdeflate's one allocation, its decompressor, is
// served from the caller's memory: the core never allocates.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

// Memory for libdeflate's decompressor (11.5 KiB in 1.14), with room to spare.
constexpr uint32_t kPngInflaterBytes = 16 * 1024;

// Bytes of output room beyond the image: the longest stored block (a match is
// at most 258 bytes), which libdeflate copies whole or not at all. A stream that
// runs past the image then overruns into this room and is seen to have filled
// the image whole, its last block or match included.
constexpr uint32_t kPngInflateSlack = 65535;

enum class InflateEnd : uint8_t {
  Ended,     // the deflate data ended: produced and checksum say the rest
  Full,      // the stream holds more than the image: the image is filled whole
  Bad,       // corrupt (also past the image), or cut short before either of the above
  NoMemory,  // the decompressor did not fit its memory
};

struct Inflated {
  InflateEnd end = InflateEnd::Bad;
  size_t produced = 0;        // with Ended: bytes the stream inflates to
  size_t checksumBytes = 0;   // with Ended: how many of the 4 Adler-32 bytes the span holds
  bool checksumGood = false;  // with Ended and all 4 bytes: they match what was produced
};

// False when the two header bytes are not a zlib stream this reader takes
// (deflate, a window of at most 32 KiB, no preset dictionary); needs 2 bytes.
bool zlibHeaderGood(const uint8_t* header);

// Inflates the stream in [in, in + inBytes) (its zlib header included and
// already checked) into out, which holds imageBytes + kPngInflateSlack bytes.
// inflater: kPngInflaterBytes bytes of memory for the decompressor.
Inflated inflateZlib(const uint8_t* in, size_t inBytes, uint8_t* out, size_t imageBytes, uint8_t* inflater);

}  // namespace vuzazo
