// Why the module refused a file, as icohost sees it in the file's own bytes: the
// module's report names a step, and where a step has several causes (a colour
// table cut short or a palette GDI would not make; a bitmap header or a
// true-colour image cut short) icohost reads the file with the core's own walk
// and says which it is, e.g. "the file ends at byte 80, inside the colour table
// of entry 0", or "a cursor file (type 2): the module opens icons". Each cause
// also falls in a kind, by which a run over many files counts its refusals.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/icohost/reports.h"

namespace vuzazo::icohost {

struct Cause {
  std::string text;  // "" when the file says nothing more than the report
  std::string kind;  // "cursor", "not an icon", "cut short", "unsupported", "corrupt", "no memory", "other"
};

// The cause of the first of these reports in this file.
Cause causeOf(const std::vector<uint8_t>& file, const std::vector<Report>& reports);

// A kind counted: "1 cursor", "3 cursors", "2 cut short".
std::string kindCounted(const std::string& kind, unsigned count);

// For a dialog that is about to be shown: throws InputError, naming the display,
// when no window can be made on it (DISPLAY=:87 with no X server there), rather
// than leaving the module to report only that its dialog was not created.
void requireDisplay(const std::string& command);

}  // namespace vuzazo::icohost
