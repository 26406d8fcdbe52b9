// What every fuzz target here shares: a broken promise aborts with its name, so
// libFuzzer keeps the input, seeds are written as plain files into the folder
// that VUZAZO_WRITE_SEEDS names, and blocks of exactly the size asked for are
// reused from run to run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define VUZAZO_FUZZ_POISON 1
#endif
#endif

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

// A heap block handed out again on every run, n bytes at a time. A block newly
// allocated each run costs more than a small input's whole run: the sanitizer's
// quarantine hands out pages not touched before, each a page fault. It stays as
// strict as a block of exactly n bytes: they start where the heap block starts,
// after the allocator's red zone, and every byte past them is poisoned.
class ExactBlock {
 public:
  uint8_t* take(size_t n) {
    if (n > capacity_ || !block_) {
      release();
      capacity_ = n ? n : 1;  // never null, even for no bytes
      block_.reset(new uint8_t[capacity_]);
    }
#ifdef VUZAZO_FUZZ_POISON
    ASAN_UNPOISON_MEMORY_REGION(block_.get(), capacity_);
    ASAN_POISON_MEMORY_REGION(block_.get() + n, capacity_ - n);
#endif
    return block_.get();
  }
  ~ExactBlock() { release(); }

 private:
  void release() {
#ifdef VUZAZO_FUZZ_POISON
    if (block_) ASAN_UNPOISON_MEMORY_REGION(block_.get(), capacity_);
#endif
    block_.reset();
    capacity_ = 0;
  }
  std::unique_ptr<uint8_t[]> block_;
  size_t capacity_ = 0;
};

}  // namespace fuzz
