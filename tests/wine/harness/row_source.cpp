#include "tests/wine/harness/row_source.h"

namespace {
SIZE_T pageSize() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}
}  // namespace

RowSource::RowSource(uint32_t width, uint32_t height, int32_t dataType, Pixel pixel)
    : width_(width), height_(height), bits_(dataType == 64), pixel_(std::move(pixel)) {}

RowSource::~RowSource() {
  if (current_) VirtualFree(current_, 0, MEM_RELEASE);
  if (previous_) VirtualFree(previous_, 0, MEM_RELEASE);
}

RowGetProc RowSource::proc() { return &RowSource::serve; }

LONG_PTR WINAPI RowSource::serve(LONG context, LONG zero, LONG row, LONG width, LONG one, LONG flags, LONG minusOne,
                                 LONG seven) {
  RowSource* self = reinterpret_cast<RowSource*>(static_cast<uintptr_t>(context));
  self->calls_.push_back({context, zero, row, width, one, flags, minusOne, seven, self->probe_ ? self->probe_() : 0});
  self->retireRows();
  if (self->stopCall_ != 0 && static_cast<int>(self->calls_.size()) == self->stopCall_) return self->stopValue_;
  return self->serveRow(static_cast<uint32_t>(row));
}

// The row handed out before the last becomes unreadable; the one before it goes.
void RowSource::retireRows() {
  if (previous_) VirtualFree(previous_, 0, MEM_RELEASE);
  previous_ = current_;
  current_ = nullptr;
  if (previous_) {
    DWORD old = 0;
    MEMORY_BASIC_INFORMATION region;
    // The region ends where the protection changes, at the guard page, so this covers just the
    // row's own pages.
    VirtualQuery(previous_, &region, sizeof region);
    VirtualProtect(previous_, region.RegionSize, PAGE_NOACCESS, &old);
  }
}

LONG_PTR RowSource::serveRow(uint32_t row) {
  if (nullRows_) {
    // The returned cell address is still valid; only the row address inside it is null.
    cell_ = nullptr;
    return reinterpret_cast<LONG_PTR>(&cell_);
  }
  const SIZE_T page = pageSize();
  const uint64_t bytes = bits_ ? (static_cast<uint64_t>(width_) + 7) / 8 : width_;
  const uint64_t rounded = (bytes + page - 1) / page * page;
  // The row's pages, then one guard page that faults on any access.
  current_ = VirtualAlloc(nullptr, static_cast<SIZE_T>(rounded + page), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!current_) return 0;  // the test cannot go on; the module sees a stop
  uint8_t* base = static_cast<uint8_t*>(current_);
  DWORD old = 0;
  VirtualProtect(base + rounded, page, PAGE_NOACCESS, &old);
  // With 4096-byte pages, a 40-pixel row of type 64 takes 5 bytes and starts at offset 4091,
  // ending right at the guard page.
  uint8_t* bytesAt = base + (rounded - bytes);

  // Fresh pages are zeroed, so bits can be ORed in and skipped columns stay 0. Pixel 10 goes to
  // byte 1, bit 5: the leftmost pixel takes the highest bit.
  auto put = [&](uint32_t x) {
    const uint8_t v = pixel_(x, row);
    if (bits_)
      bytesAt[x / 8] = static_cast<uint8_t>(bytesAt[x / 8] | ((v & 1) << (7 - x % 8)));
    else
      bytesAt[x] = v;
  };
  if (!onlyColumns_.empty()) {
    for (uint32_t x : onlyColumns_)
      if (x < width_) put(x);
  } else {
    for (uint32_t x = 0; x < width_; ++x) put(x);
  }
  cell_ = bytesAt;
  return reinterpret_cast<LONG_PTR>(&cell_);
}

uint8_t expectedIconPixel(const RowSource& source, bool blackWhite, uint32_t x, uint32_t fileRow) {
  const uint64_t w = source.width(), h = source.height();
  uint64_t fromBottom;
  if (h > 32) {
    // For h = 64, file row 31 gives 62 from the bottom, which is source row 1.
    fromBottom = fileRow * h / 32;
  } else {
    // For h = 20, file rows 0 to 11 are blank and row 12 shows source row 19, the bottom one.
    if (fileRow < 32 - h) return 0;
    fromBottom = fileRow - (32 - h);
  }
  const uint64_t c = w > 32 ? x * w / 32 : x;
  if (c >= w) return 0;
  return static_cast<uint8_t>(source.pixel(static_cast<uint32_t>(c), static_cast<uint32_t>(h - 1 - fromBottom)) &
                              (blackWhite ? 1 : 15));
}
