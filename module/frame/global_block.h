// Small owners for the module's movable global blocks: a block taken for one call
// is freed on every way out unless it is handed to the host, and a lock is undone
// on every way out. Declare the lock after the block, so that it is undone first.
#pragma once
#include <windows.h>

#include <cstdint>

namespace vuzazo {

// The flags of every block the module allocates for itself or for the host.
constexpr UINT kMovableZeroed = GMEM_MOVEABLE | GMEM_ZEROINIT;

class GlobalBlock {
 public:
  GlobalBlock() = default;
  // Allocates size bytes with the given flags; empty when that fails.
  GlobalBlock(UINT flags, SIZE_T size) : handle_(GlobalAlloc(flags, size)) {}
  ~GlobalBlock() { reset(); }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;

  // Allocates size bytes with the given flags, releasing any block held first;
  // false when that fails.
  bool allocate(UINT flags, SIZE_T size) {
    reset();
    handle_ = GlobalAlloc(flags, size);
    return handle_ != nullptr;
  }
  HGLOBAL get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // The block goes to the host: this owner forgets it.
  HGLOBAL release() {
    HGLOBAL h = handle_;
    handle_ = nullptr;
    return h;
  }
  void reset() {
    if (handle_) GlobalFree(handle_);
    handle_ = nullptr;
  }

 private:
  HGLOBAL handle_ = nullptr;
};

class BlockLock {
 public:
  BlockLock() = default;
  explicit BlockLock(HGLOBAL block) { lock(block); }
  ~BlockLock() { unlock(); }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;

  // Locks a block (undoing any lock this guard held); null when that fails.
  uint8_t* lock(HGLOBAL block) {
    unlock();
    bytes_ = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    block_ = bytes_ ? block : nullptr;
    return bytes_;
  }
  uint8_t* bytes() const { return bytes_; }
  explicit operator bool() const { return bytes_ != nullptr; }
  void unlock() {
    if (bytes_) GlobalUnlock(block_);
    bytes_ = nullptr;
    block_ = nullptr;
  }

 private:
  HGLOBAL block_ = nullptr;
  uint8_t* bytes_ = nullptr;
};

}  // namespace vuzazo
