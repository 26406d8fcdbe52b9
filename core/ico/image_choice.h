// The choice of one image out of an icon file's directory: fed one directory entry
// at a time, in file order, it keeps the entry that the module will open.
#pragma once
#include <cstdint>

#include "core/ico/icon_directory.h"

namespace vuzazo {

// What a chosen entry hands over. A colour count of 0 stands for 256 colours.
struct ChosenImage {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t colorCount = 0;
  uint32_t imageOffset = 0;
};

// The four tests, in order, on the entry's bytes as stored: does `entry` replace
// `chosen`?
//  1. its colour count is not 8, or the chosen colour count is 0;
//  2. its colour count is at least the chosen one, as unsigned bytes (so 0, the
//     256-colour count, ranks lowest);
//  3. it is strictly wider;
//  4. it is strictly higher.
bool entryReplaces(const ChosenImage& chosen, const DirectoryEntry& entry);

class ImageChoice {
 public:
  // Offers the next directory entry; true when it became the chosen image.
  // An entry whose wBitCount says true colour (16, 24, 32) never does: the module
  // cannot read such an image, and a colour count byte of 0 would otherwise let it
  // pass for a 256-colour one.
  bool offer(const DirectoryEntry& entry);

  // True once any entry was chosen (the first one taken always has a nonzero size).
  bool anyChosen() const { return current_.width != 0; }
  // True when some true-colour entry would have been chosen but for its bit count.
  bool passedOverTrueColour() const { return passedOverTrueColour_; }

  // The chosen image as inspection uses it: a colour count of 8 reads as 16. With
  // nothing chosen, all zeros (offset 0).
  ChosenImage chosen() const;
  // The chosen image with its colour count byte exactly as the directory gave it.
  const ChosenImage& raw() const { return current_; }

 private:
  ChosenImage current_;
  bool passedOverTrueColour_ = false;
};

}  // namespace vuzazo
