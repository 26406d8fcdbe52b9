// The byte source over a file the host opened: _llseek to a position from the
// start, _lread of up to n bytes. Every read of the module's walks goes through
// here, one platform call for each seek and each read they ask for.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/common/byte_source.h"

class FileSource final : public vuzazo::ByteSource {
 public:
  explicit FileSource(HFILE file) : file_(file) {}

  // A position beyond what _llseek takes cannot be reached; it is not asked for.
  bool seek(uint32_t offset) override {
    if (offset > 0x7FFFFFFFu) return false;
    return _llseek(file_, static_cast<LONG>(offset), FILE_BEGIN) != HFILE_ERROR;
  }

  // _lread's own count. Its error, HFILE_ERROR, comes back with all bits set: more
  // than any read asks for, so a read that must come whole fails even when it
  // asked for nothing, and a reader that takes what comes sees it cannot trust it.
  uint32_t read(void* buffer, uint32_t count) override { return _lread(file_, buffer, count); }

 private:
  HFILE file_;
};
