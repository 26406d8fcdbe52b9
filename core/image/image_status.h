// How reading a true-colour image ended. Corrupt, truncated and unsupported are
// told apart because the module reports a file cut short differently from one
// whose bytes are wrong.
#pragma once

namespace vuzazo {

enum class ImageStatus {
  Ok,
  Truncated,    // a read came up short: the image's bytes end too early
  Corrupt,      // the bytes are there but wrong (a CRC, zlib data, a filter, a field)
  Unsupported,  // well formed but of a kind this reader does not read
  TooLarge,     // wider or taller than kMaxTrueColourSide: passed over, never read
  NoMemory,     // the working memory handed in is smaller than the probe asked for
};

}  // namespace vuzazo
