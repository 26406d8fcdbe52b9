#include "tools/icohost/save_decisions.h"

#include "tools/host_side/host_record_layout.h"
#include "tools/icohost/errors.h"

namespace vuzazo::icohost {
namespace {

constexpr uint32_t kIconSize = 32;

// The source line or column that icon line i (from 0) takes when the source has
// `size` of them, more than 32: evenly spaced, from the first.
uint32_t sampled(uint32_t i, uint32_t size) {
  return static_cast<uint32_t>(static_cast<uint64_t>(i) * size / kIconSize);
}

std::string list(uint32_t a, uint32_t b, uint32_t c, uint32_t last) {
  return std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", ..., " + std::to_string(last);
}

std::string pixels(uint32_t n) { return std::to_string(n) + (n == 1 ? " pixel" : " pixels"); }

// "columns 0 to 15", or "column 0" for one.
std::string filled(const char* things, uint32_t count) {
  if (count == 1) return std::string(things) + " 0";
  return std::string(things) + "s 0 to " + std::to_string(count - 1);
}

std::string padding(const char* things, uint32_t from) {
  const std::string range = from + 1 == kIconSize ? std::string(things) + " " + std::to_string(from)
                                                  : std::string(things) + "s " + std::to_string(from) + " to 31";
  return range + (from + 1 == kIconSize ? " is" : " are") + " padded with colour index 0";
}

}  // namespace

SaveDepth chooseSaveDepth(const BmpPicture& picture, const std::string& shown) {
  SaveDepth depth;
  if (picture.bitCount == 1) {
    depth.dataType = hostrec::kBlackWhite;
    depth.colours = 2;
    depth.line = shown + " is saved in black and white: it has 1 bit per pixel";
    return depth;
  }
  const IndexedImage& image = picture.image;
  unsigned highest = 0;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const unsigned index = image.at(x, y);
      if (index > 15)
        throw InputError(shown + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour index " +
                         std::to_string(index) + (picture.bitCount == 8 ? "; an 8-bit" : "; a 4-bit") +
                         " BMP is saved as 16 colours, so its pixels must use indexes 0 to 15");
      if (index > highest) highest = index;
    }
  depth.dataType = hostrec::kIndexed16;
  depth.colours = 16;
  depth.line = shown + " is saved in 16 colours: it has " + std::to_string(picture.bitCount) + " bits per pixel";
  if (picture.bitCount == 8) depth.line += ", and its pixels use indexes 0 to " + std::to_string(highest) + " only";
  return depth;
}

std::vector<std::string> fittingLines(const std::string& shown, uint32_t width, uint32_t height) {
  std::vector<std::string> lines;
  const std::string wide = shown + " is " + pixels(width) + " wide: ";
  if (width > kIconSize)
    lines.push_back(wide + "the icon's 32 columns are sampled from it evenly, from the left (columns " +
                    list(sampled(0, width), sampled(1, width), sampled(2, width), sampled(31, width)) + ")");
  if (width < kIconSize)
    lines.push_back(wide + "it fills the icon's " + filled("column", width) + ", and " + padding("column", width));
  const std::string high = shown + " is " + pixels(height) + " high: ";
  // The module samples rows from the bottom one up; told from the top, as rows are
  // counted everywhere else.
  auto fromTop = [height](uint32_t iconRowFromTop) { return height - 1 - sampled(31 - iconRowFromTop, height); };
  if (height > kIconSize)
    lines.push_back(high + "the icon's 32 rows are sampled from it evenly, from the bottom (rows " +
                    list(fromTop(0), fromTop(1), fromTop(2), fromTop(31)) + ", counted from the top)");
  if (height < kIconSize)
    lines.push_back(high + "it fills the icon's " + filled("row", height) + " from the top, and " +
                    padding("row", height));
  return lines;
}

}  // namespace vuzazo::icohost
