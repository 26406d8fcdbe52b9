// What every fuzz target here shares: a broken promise aborts with its name, so
// libFuzzer keeps the input, seeds are written as plain files into the folder
// that VUZAZO_WRITE_SEEDS names, and blocks of exactly the size asked for are
// reused from run to run (tests/kit/exact_block.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/kit/exact_block.h"

namespace fuzz {

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

inline void writeSeed(const std::string& dir, const std::string& name, const void* bytes, size_t size) {
  const std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes, 1, size, f);
  std::fclose(f);
}

template <typename Bytes>
void writeSeed(const std::string& dir, const std::string& name, const Bytes& bytes) {
  writeSeed(dir, name, bytes.data(), bytes.size());
}

using fixtures::ExactBlock;

}  // namespace fuzz
