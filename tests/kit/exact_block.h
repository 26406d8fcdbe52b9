// A heap block of exactly the size asked for, reused from one use to the next:
// for the fuzzers, whose every run would otherwise allocate its blocks afresh,
// and for the fakes of the platform they drive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define VUZAZO_KIT_POISON 1
#endif
#endif

namespace fixtures {

// A heap block handed out again on every use, n bytes at a time. A block newly
// allocated each fuzzer run costs more than a small input's whole run: the sanitizer's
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
#ifdef VUZAZO_KIT_POISON
    ASAN_UNPOISON_MEMORY_REGION(block_.get(), capacity_);
    ASAN_POISON_MEMORY_REGION(block_.get() + n, capacity_ - n);
#endif
    return block_.get();
  }
  ~ExactBlock() { release(); }

 private:
  void release() {
#ifdef VUZAZO_KIT_POISON
    if (block_) ASAN_UNPOISON_MEMORY_REGION(block_.get(), capacity_);
#endif
    block_.reset();
    capacity_ = 0;
  }
  std::unique_ptr<uint8_t[]> block_;
  size_t capacity_ = 0;
};

}  // namespace fixtures
