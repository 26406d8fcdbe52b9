// The byte source over a file the host opened: _llseek to a position from the
// start, _lread of up to n bytes. Every read of the module's walks goes through
// here, one platform call for each seek and each read they ask for; the encoder
// positions the file it writes with the same seek.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/common/byte_source.h"

namespace vuzazo {

// Positions a host file at offset from its start, for reading or writing. A
// position beyond what _llseek takes cannot be reached; it is not asked for.
inline bool seekFile(HFILE file, uint32_t offset) {
  if (offset > 0x7FFFFFFFu) return false;
  return _llseek(file, static_cast<LONG>(offset), FILE_BEGIN) != HFILE_ERROR;
}

class FileSource final : public ByteSource {
 public:
  explicit FileSource(HFILE file) : file_(file) {}

  bool seek(uint32_t offset) override { return seekFile(file_, offset); }

  // _lread's own count. Its error, HFILE_ERROR, comes back with all bits set: more
  // than any read asks for, so a read that must come whole fails even when it
  // asked for nothing, and a reader that takes what comes sees it cannot trust it.
  uint32_t read(void* buffer, uint32_t count) override { return _lread(file_, buffer, count); }

 private:
  HFILE file_;
};

}  // namespace vuzazo
