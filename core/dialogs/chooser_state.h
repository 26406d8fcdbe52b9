// The host's IconChooserState record as the chooser sees it: twelve 32-bit fields
// at fixed offsets, read and written through bytes.h only. The host owns the record
// and may keep more of its own after these 48 bytes.
#pragma once
#include <cstddef>

namespace vuzazo {

constexpr size_t kChooserFile = 0;           // HFILE, open for reading
constexpr size_t kChooserIconCount = 4;      // N
constexpr size_t kChooserSelectedIndex = 8;  // in: the choice so far; out (OK): the highlighted icon
constexpr size_t kChooserFirstVisible = 12;
constexpr size_t kChooserCurrentIndex = 16;  // the highlighted icon
constexpr size_t kChooserReserved = 20;      // set to -1 at initialisation
constexpr size_t kChooserLastVisible = 24;
constexpr size_t kChooserOriginX = 28;
constexpr size_t kChooserOriginY = 32;
constexpr size_t kChooserIconRects = 36;    // pointer to N RECTs of 16 bytes
constexpr size_t kChooserFileName = 40;     // pointer to a NUL-terminated name
constexpr size_t kChooserProfileName = 44;  // pointer to a NUL-terminated name
constexpr size_t kChooserStateSize = 48;

constexpr size_t kRectSize = 16;  // left, top, right, bottom: 32-bit signed each
constexpr size_t kRectLeft = 0;
constexpr size_t kRectTop = 4;
constexpr size_t kRectRight = 8;
constexpr size_t kRectBottom = 12;

}  // namespace vuzazo
