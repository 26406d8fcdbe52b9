// PNG files through the platform's imaging codecs (WIC): the decoded icons and the
// dialogs' pictures leave the host in this form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/icohost/bmp.h"
#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

// Writes 24-bit rows (blue, green, red; top row first; `stride` bytes apart) as a
// PNG. A file the codec cannot open throws InputError in the words of any output
// that cannot be written; a failure of the codec itself throws HostFault.
void writePng(const FileArg& file, uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr, uint32_t stride);

// Writes an indexed picture as a PNG, each pixel in its palette colour.
void writePng(const FileArg& file, const IndexedImage& image);

}  // namespace vuzazo::icohost
