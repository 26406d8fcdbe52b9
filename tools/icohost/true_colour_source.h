// Which true-colour image of an icon file the module opened, and what the
// reduction to 256 colours made of it: icohost reads the file itself, as the
// module does, and tells the story the record cannot (the record only says
// "256 colours"). Nothing here changes what the module returns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vuzazo::icohost {

// A candidate the module tried before the one it opened, and how it failed
// ("cut short", "corrupt", "unsupported", "too large", "out of memory").
struct FailedCandidate {
  uint32_t entry = 0;
  std::string failure;
};

// The true-colour image opened at a record's offset, as the module's own walk
// and rule find it.
struct TrueColourSource {
  bool found = false;      // a candidate at that offset decodes
  bool wholeFile = false;  // the file is one PNG
  uint32_t entry = 0;
  std::string image;  // "PNG 256 x 256", "32-bit bitmap 48 x 48"
  uint32_t width = 0;
  uint32_t height = 0;
  bool measured = false;  // the reduction below was worked out
  uint32_t distinctColours = 0;
  bool exact = false;
  uint32_t paletteSize = 0;
  std::vector<FailedCandidate> triedFirst;  // in the order tried
};

// The candidates are tried in the module's order; the first at imageOffset that
// decodes completely is the one found, and any tried before it are listed. The
// candidates are the module's own: none in a file whose choice of image gives
// one it reads. With measure false the found image itself is not decoded (its
// size is read from its header), which is all open needs to tell what was tried.
TrueColourSource findTrueColourSource(const std::vector<uint8_t>& file, uint32_t imageOffset, bool measure);

// "; tried first: entry 0 (corrupt), entry 2 (cut short)", or "" when the first
// candidate was the one opened.
std::string triedFirstText(const std::vector<FailedCandidate>& tried);

// The source line of a search that found and measured its image.
std::string sourceLine(const TrueColourSource& source);

// The line `info` prints for a record whose image came from the true-colour
// image at imageOffset, e.g. "source: entry 3, PNG 256 x 256, 1873 colours
// reduced to 256", or "" when no true-colour image at that offset decodes. A
// file that is one PNG is named "source: PNG file, 16 x 16, ...".
std::string trueColourSourceLine(const std::vector<uint8_t>& file, uint32_t imageOffset);

}  // namespace vuzazo::icohost
