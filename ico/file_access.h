// Reads from a file the host opened: whole reads only, and positions that the
// file functions can take. A seek that fails counts as a read that came up short,
// so nothing is ever read from a position other than the one asked for.
#pragma once
#include <windows.h>

#include <cstdint>

// Positions the file at offset from its start; false when offset is beyond what
// _llseek takes or the seek fails.
inline bool seekTo(HFILE file, uint32_t offset) {
  if (offset > 0x7FFFFFFFu) return false;
  return _llseek(file, static_cast<LONG>(offset), FILE_BEGIN) != HFILE_ERROR;
}

// True when exactly count bytes were read.
inline bool readExactly(HFILE file, void* buffer, uint32_t count) {
  return _lread(file, buffer, count) == count;
}

// Reads exactly count bytes at offset. A position that cannot be reached is a
// short read, unless there is nothing to read.
inline bool readAt(HFILE file, uint32_t offset, void* buffer, uint32_t count) {
  if (!seekTo(file, offset)) return count == 0;
  return readExactly(file, buffer, count);
}
