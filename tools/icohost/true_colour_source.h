// Which true-colour image of an icon file the module opened, and what the
// reduction to 256 colours made of it: icohost reads the file itself, as the
// module does, and tells the story the record cannot (the record only says
// "256 colours"). Nothing here changes what the module returns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vuzazo::icohost {

// The line `info` prints for a record whose image came from the true-colour
// image at imageOffset, e.g. "source: entry 3, PNG 256 x 256, 1873 colours
// reduced to 256", or "" when no true-colour image at that offset decodes. The
// candidates are tried in the module's order; the first at imageOffset that
// decodes completely is the one named, and any tried before it that did not
// decode are listed after it. The candidates are the module's own: none in a
// file whose choice of image gives one it reads. A file that is one PNG is
// named "source: PNG file, 16 x 16, ...".
std::string trueColourSourceLine(const std::vector<uint8_t>& file, uint32_t imageOffset);

}  // namespace vuzazo::icohost
