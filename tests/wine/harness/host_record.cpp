/*
 * Owns one global block holding a host record, together with the palette whose handle is stored
 * inside it. Values are read from a fresh copy of the block and written in place under a short
 * lock, so offsets must lie inside the block.
 */
#include "tests/wine/harness/host_record.h"

#include <cstring>

#include "tools/host_side/host_record_layout.h"
#include "tests/wine/harness/platform_spy.h"

using namespace vuzazo::hostrec;

HostRecord::HostRecord(HGLOBAL record, PlatformSpy* spy) : handle_(record) {
  if (spy && handle_) {
    spy->adoptBlock(handle_);
    if (HPALETTE p = palette()) spy->adoptGdiObject(p);
  }
}

HostRecord HostRecord::made() {
  // The private constructor is used, as a block made here was never on a spy's books.
  HostRecord r(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kRecordSize));
  r.setU32(kTag, 26);
  return r;
}

HostRecord::~HostRecord() {
  if (!handle_) return;
  // The palette handle lives in the record, so it must be read before the block is freed. A zero
  // field means no palette.
  if (HPALETTE p = palette()) DeleteObject(p);
  GlobalFree(handle_);
}

std::vector<uint8_t> HostRecord::bytes() const {
  std::vector<uint8_t> out(GlobalSize(handle_));
  const void* p = GlobalLock(handle_);
  if (p) std::memcpy(out.data(), p, out.size());
  GlobalUnlock(handle_);
  return out;
}

uint32_t HostRecord::u32(size_t offset) const {
  const std::vector<uint8_t> b = bytes();
  return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
         uint32_t(b[offset + 3]) << 24;
}

void HostRecord::setU32(size_t offset, uint32_t value) {
  auto* p = static_cast<uint8_t*>(GlobalLock(handle_));
  // Low byte first, matching u32: 26 is stored as 1A 00 00 00.
  for (int i = 0; i < 4; ++i) p[offset + i] = uint8_t(value >> (8 * i));
  GlobalUnlock(handle_);
}

void HostRecord::setU8(size_t offset, uint8_t value) {
  auto* p = static_cast<uint8_t*>(GlobalLock(handle_));
  p[offset] = value;
  GlobalUnlock(handle_);
}

HPALETTE HostRecord::palette() const { return reinterpret_cast<HPALETTE>(uintptr_t(u32(kPalette))); }
