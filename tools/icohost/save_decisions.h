// What a save decides for the picture it is given, each decision told in one
// line on standard error: the depth of the icon (black and white or 16 colours,
// and why), and how the picture is fitted onto the icon's 32 x 32 pixels in each
// direction where its size is not 32 (sampled evenly where it is larger, padded
// with colour index 0 where it is smaller), as the module fits it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/icohost/bmp.h"

namespace vuzazo::icohost {

struct SaveDepth {
  int32_t dataType = 0;  // the record's: black and white or 16 colours
  size_t colours = 0;    // 2 or 16
  std::string line;      // why, without a line break
};

// 1 bit per pixel is saved in black and white; 4 bits, or 8 bits whose pixels use
// indexes 0 to 15 only, in 16 colours. Anything else throws InputError naming the
// first pixel that does not fit. `shown` names the picture.
SaveDepth chooseSaveDepth(const BmpPicture& picture, const std::string& shown);

// One line for the width and one for the height, each where it is not 32.
std::vector<std::string> fittingLines(const std::string& shown, uint32_t width, uint32_t height);

}  // namespace vuzazo::icohost
