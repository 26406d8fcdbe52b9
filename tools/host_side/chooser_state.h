// IconChooserState: the host's record for the icon chooser dialog, as every host
// piece here (icohost and the Wine tests' host) lays it out. The host owns it and
// passes its address as the dialog's creation parameter; the dialog reads and
// writes its first 48 bytes, twelve 32-bit fields.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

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
static_assert(sizeof(IconChooserState) == 48, "the record the dialog uses is 48 bytes");
static_assert(offsetof(IconChooserState, iconCount) == 4 && offsetof(IconChooserState, selectedIndex) == 8 &&
                  offsetof(IconChooserState, firstVisible) == 12 && offsetof(IconChooserState, currentIndex) == 16 &&
                  offsetof(IconChooserState, reserved) == 20 && offsetof(IconChooserState, lastVisible) == 24 &&
                  offsetof(IconChooserState, originX) == 28 && offsetof(IconChooserState, originY) == 32 &&
                  offsetof(IconChooserState, iconRects) == 36 && offsetof(IconChooserState, fileName) == 40 &&
                  offsetof(IconChooserState, profileName) == 44,
              "field offsets as the host lays them out");
