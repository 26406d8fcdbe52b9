// Shortening a file path for a narrow field: the drive stays, then a "...\" marker,
// then as many of the last directories as fit, then the file name.
#pragma once
#include <cstddef>

namespace vuzazo {

// The path buffer the dialog works in, NUL included.
constexpr size_t kPathTextSize = 260;

// text is a buffer of kPathTextSize characters holding a NUL-terminated path (a
// buffer without a NUL within it is cut to 259 characters first). When the path
// is longer than limit characters (a limit above 260 counts as 260) it becomes
//   the first three characters, "...\", the directories that still fit, the file name
// dropping directories from the front, one at a time, until it fits. When no
// directory is left and it still does not fit, the marker form stays as it is;
// only a marker form that would not fit the buffer leaves the path unchanged.
// A path with no backslash after its first three characters has no directories:
// everything after those three characters counts as the file name. Returns 1.
int ShortenPath(char* text, size_t limit);

}  // namespace vuzazo
