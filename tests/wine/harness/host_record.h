// ImageFileInfo records as the host holds them: one that inspection returned,
// taken off the spy's books (the host owns it and its palette from then on) and
// freed with its palette when the test is done, or one the test makes itself.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

class PlatformSpy;

// What qvIcoGetFileData returns for a failure whose result is "no memory".
inline const HGLOBAL kMinusOne = reinterpret_cast<HGLOBAL>(static_cast<LONG_PTR>(-1));

class HostRecord {
 public:
  // Takes a record that the module handed over; with a spy, the record and its
  // palette leave the spy's books.
  HostRecord(HGLOBAL record, PlatformSpy* spy);
  // A zero-filled 762-byte record of the test's own, tagged 26.
  static HostRecord made();
  ~HostRecord();
  HostRecord(HostRecord&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;

  HGLOBAL handle() const { return handle_; }
  std::vector<uint8_t> bytes() const;
  uint32_t u32(size_t offset) const;
  void setU32(size_t offset, uint32_t value);
  void setU8(size_t offset, uint8_t value);
  HPALETTE palette() const;
  // Lock count of the block as Windows keeps it.
  UINT lockCount() const { return GlobalFlags(handle_) & GMEM_LOCKCOUNT; }

 private:
  explicit HostRecord(HGLOBAL record) : handle_(record) {}
  HGLOBAL handle_;
};
