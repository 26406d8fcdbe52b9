// IconChooserState: the host's record for the icon chooser dialog. The host owns
// it and passes its address as the dialog's creation parameter; the dialog reads
// and writes its first 48 bytes, twelve 32-bit fields.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace icohost {

struct IconChooserState {
  HFILE file;             // the icon file, open for reading
  int32_t iconCount;      // N; icon i is directory entry i
  int32_t selectedIndex;  // in: the icon chosen so far; out after OK: the highlighted one
  int32_t firstVisible;
  int32_t currentIndex;
  int32_t reserved;
  int32_t lastVisible;
  int32_t originX;
  int32_t originY;
  RECT* iconRects;          // N rectangles (0, 0, width, height)
  const char* fileName;     // shown in the dialog and written to the profile
  const char* profileName;  // the host's private profile file
};

static_assert(sizeof(HFILE) == 4 && sizeof(void*) == 4, "the chooser's record is a 32-bit layout");
static_assert(offsetof(IconChooserState, selectedIndex) == 8 && offsetof(IconChooserState, reserved) == 20 &&
                  offsetof(IconChooserState, iconRects) == 36 && offsetof(IconChooserState, profileName) == 44 &&
                  sizeof(IconChooserState) == 48,
              "IconChooserState layout");

}  // namespace icohost
