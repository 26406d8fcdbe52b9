// PNG files through the platform's imaging codecs (WIC): the decoded icons and the
// dialogs' pictures leave the host in this form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/icohost/bmp.h"

namespace icohost {

// Writes 24-bit rows (blue, green, red; top row first; `stride` bytes apart) as a
// PNG. Throws HostError naming the file and the codec's error.
void writePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr,
              uint32_t stride);

// Writes an indexed picture as a PNG, each pixel in its palette colour.
void writePng(const std::string& path, const IndexedImage& image);

}  // namespace icohost
