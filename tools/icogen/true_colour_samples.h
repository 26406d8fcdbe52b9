// The demo's true-colour samples: 32- and 24-bit bitmaps, PNGs of several kinds,
// and a modern multi-size icon that holds no 2-, 16- or 256-colour image. Drawn
// here as small scenes, antialiased by supersampling, and written with the
// project's own bitmap and PNG writers.
#pragma once
#include <vector>

#include "tools/icogen/sample.h"

namespace vuzazo::icogen {

std::vector<Sample> trueColourSamples();

}  // namespace vuzazo::icogen
