// Runs one row conversion many times over a square image so that callgrind can
// count its instructions; scripts/callgrind-rows divides the count by the pixels.
//
//   row_callgrind DEPTH MASK WIDTH REPEATS
//     DEPTH 1-bit | 4-bit | 8-bit; MASK opaque | circle | noise | transparent
//
// Prints the number of image pixels converted, on one line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/native/row_cases.h"

int main(int argc, char** argv) {
  rowbench::Depth depth;
  rowbench::Mask mask;
  if (argc != 5 || !rowbench::parseDepth(argv[1], &depth) || !rowbench::parseMask(argv[2], &mask)) {
    std::fprintf(stderr, "usage: row_callgrind 1-bit|4-bit|8-bit opaque|circle|noise|transparent WIDTH REPEATS\n");
    return 2;
  }
  const long width = std::strtol(argv[3], nullptr, 10);
  const long repeats = std::strtol(argv[4], nullptr, 10);
  if (width < 1 || width > 255 || repeats < 1) return 2;
  rowbench::RowCase c = rowbench::makeRowCase(depth, mask, static_cast<uint32_t>(width));
  for (long i = 0; i < repeats; ++i) rowbench::convertImage(c);
  // Keep the result alive so nothing is optimised away.
  unsigned sum = 0;
  for (uint8_t b : c.area) sum += b;
  std::printf("%llu %u\n", static_cast<unsigned long long>(c.pixels()) * static_cast<unsigned long long>(repeats),
              sum & 1);
  return 0;
}
