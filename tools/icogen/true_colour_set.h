// The true-colour set: 256 x 256 icons of realistic colour counts, from a few
// hundred to tens of thousands of distinct colours (smooth shading, antialiased
// art over transparency, gradients, noisy photo-like fields), most of them one
// RGBA PNG entry as modern icons are and a few one 32-bit bitmap entry. They are
// what a change to true-colour decoding must still deliver byte for byte
// (scripts/digest), so each file's name says how many colours it holds.
#pragma once
#include <cstddef>
#include <vector>

#include "tests/kit/true_colour_builder.h"
#include "tools/icogen/sample.h"

namespace vuzazo::icogen {

// Distinct RGBA values among the pixels, as stored.
size_t distinctColours(const std::vector<fixtures::Rgba>& pixels);

// Each sample named tc-png-Nc or tc-bmp32-Nc, N its distinct colours.
std::vector<Sample> trueColourSet();

}  // namespace vuzazo::icogen
