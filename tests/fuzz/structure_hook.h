// libFuzzer's own mutator, for the icon fuzzers' custom mutator hook: a change it
// makes inside a PNG image fails that chunk's CRC, and one inside the image data
// fails the zlib stream, so the reader's later stages see only the seeds' pixels.
// Most mutations here go through the structure-aware mutator of the test kit
// (tests/kit/icon_structure.h); a quarter, and any the structure gives nothing to
// aim at or that would not fit, are libFuzzer's plain ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/kit/icon_structure.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz {

inline size_t structureAwareMutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  if (seed % 4 != 0) {
    const fixtures::MutatedIcon m = fixtures::mutateStructure(std::vector<uint8_t>(data, data + size), seed);
    if (!m.recipe.empty() && m.bytes.size() <= maxSize && m.bytes != std::vector<uint8_t>(data, data + size)) {
      if (!m.bytes.empty()) std::memcpy(data, m.bytes.data(), m.bytes.size());
      return m.bytes.size();
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

}  // namespace fuzz
