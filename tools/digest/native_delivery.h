// The native lane's delivery of one file: the core's own inspection and decoding
// walks (inspectFile, decodeRows) over the file in memory, the platform's share
// faked as the host and the DLL's glue give it, and what reaches the host fed to
// a FileDigest. Decoding is handed the palette inspection made, as the host's
// record carries it, so a true-colour image is mapped to that palette.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/digest/delivery_digest.h"

namespace vuzazo::digest {

// The host's own two-colour palette, as its library makes it for black and
// white (the stand-in's: black, then white).
inline const std::vector<Rgb>& hostTwoColourPalette() {
  static const std::vector<Rgb> palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
  return palette;
}

FileDigest digestNative(const std::vector<uint8_t>& file);

}  // namespace vuzazo::digest
