// ImageFileInfo as the host pieces here (icohost and the Wine tests) know it: the
// 762-byte record's field offsets, its tag and the data type codes, written out
// on the host's side. The module has its own statement of the same layout
// (core/interface/image_file_info.h); the two are kept apart on purpose, so that the
// tests check the module against an independent one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {
namespace hostrec {

constexpr size_t kRecordSize = 762;
constexpr uint32_t kTagValue = 26;

// Field offsets.
constexpr size_t kFilePath = 4;  // 260 bytes, NUL-terminated
constexpr size_t kFilePathSize = 260;
constexpr size_t kHostValue560 = 560;  // 16-bit
constexpr size_t kHostValue562 = 562;  // 16-bit
constexpr size_t kFileSize = 568;
constexpr size_t kReadable = 572;
constexpr size_t kHostValue580 = 580;
constexpr size_t kHostValue584 = 584;
constexpr size_t kBitsPerPixel = 588;
constexpr size_t kWidth = 592;
constexpr size_t kHeight = 596;
constexpr size_t kXResolution = 600;
constexpr size_t kYResolution = 604;
constexpr size_t kDataType = 608;
constexpr size_t kPalette = 612;
constexpr size_t kHostValue616 = 616;
constexpr size_t kHostValue648 = 648;
constexpr size_t kHostValue652 = 652;
constexpr size_t kHostValue682 = 682;  // 16-bit
constexpr size_t kTag = 684;
constexpr size_t kHostValue692 = 692;
constexpr size_t kPaletteOffset = 736;
constexpr size_t kPixelOffset = 740;
constexpr size_t kColorCount = 744;  // 16 bits used
constexpr size_t kWhiteIndex = 748;  // 8-bit

// Data type codes.
constexpr int32_t kIndexed256 = 4;
constexpr int32_t kIndexed16 = 8;
constexpr int32_t kBlackWhite = 64;

// The module marks an image it made from true colour by its palette and pixels
// sharing the block's offset at 256 colours, which no indexed image can have.
constexpr bool madeFromTrueColour(int32_t dataType, uint32_t paletteOffset, uint32_t pixelOffset) {
  return dataType == kIndexed256 && paletteOffset == pixelOffset;
}

}  // namespace hostrec
}  // namespace vuzazo
