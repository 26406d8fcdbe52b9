// icohost's usage text: tools/icohost/usage.txt, carried inside icohost.exe as a
// resource, so that --help prints that file byte for byte and the package can
// ship the same file beside the program.
#pragma once

#define ICOHOST_USAGE_RESOURCE 100

#ifndef RC_INVOKED
#include <string>

namespace vuzazo::icohost {

// The text of usage.txt as icohost.exe carries it.
std::string usageText();

}  // namespace vuzazo::icohost
#endif
