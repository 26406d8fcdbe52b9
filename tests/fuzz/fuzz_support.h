// What every fuzz target here shares: a broken promise aborts with its name, so
// libFuzzer keeps the input, and seeds are written as plain files into the folder
// that VUZAZO_WRITE_SEEDS names.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace fuzz
