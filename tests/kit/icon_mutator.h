// Hostile variants of a valid icon file, for runs that push many of them through
// the module: flipped bits, truncations, enlarged counts and sizes, colour counts
// and bitmap header fields of every kind, image offsets pointing anywhere
// (including past the end of the file and past what a seek takes), and bytes
// appended. Each variant is a pure function of (base, seed, index), so any one of
// a long run can be made again on its own. Platform-free.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct MutatedIcon {
  std::vector<uint8_t> bytes;
  std::string recipe;  // what was done, readable: "flip bit 813; idCount 65535"
};

// One to three mutations of base, chosen by (seed, index).
MutatedIcon mutateIcon(const std::vector<uint8_t>& base, uint64_t seed, uint64_t index);

}  // namespace fixtures
