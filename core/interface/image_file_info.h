// ImageFileInfo: the host's image file record, a 762-byte block of movable global
// memory. It is a byte layout owned by the host, so each field is named once by its
// offset and read or written through the little-endian helpers; no struct is laid
// over it. Platform-free: the core's plans speak in its data type codes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {
namespace info {

constexpr size_t kSize = 762;  // IMAGE_FILE_INFO_SIZE
constexpr uint32_t kTag = 26;  // IMAGE_FILE_INFO_TAG

// Field offsets.
constexpr size_t kFilePath = 4;  // 260 bytes, NUL-terminated
constexpr size_t kFilePathSize = 260;
constexpr size_t kHostText264 = 264;   // 4 bytes
constexpr size_t kHostText268 = 268;   // 41 bytes
constexpr size_t kHostText309 = 309;   // 251 bytes
constexpr size_t kHostValue560 = 560;  // 16-bit
constexpr size_t kHostValue562 = 562;  // 16-bit
constexpr size_t kFileSize = 568;      // 32-bit signed
constexpr size_t kReadable = 572;
constexpr size_t kHostValue580 = 580;
constexpr size_t kHostValue584 = 584;
constexpr size_t kBitsPerPixel = 588;  // 32-bit signed
constexpr size_t kWidth = 592;         // 32-bit unsigned
constexpr size_t kHeight = 596;        // 32-bit unsigned
constexpr size_t kXResolution = 600;   // pixels per inch x 10000
constexpr size_t kYResolution = 604;
constexpr size_t kDataType = 608;  // 32-bit signed
constexpr size_t kPalette = 612;   // HPALETTE
constexpr size_t kHostValue616 = 616;
constexpr size_t kHostValue648 = 648;
constexpr size_t kHostValue652 = 652;
constexpr size_t kHostValue656 = 656;
constexpr size_t kHostValue660 = 660;
constexpr size_t kHostValue682 = 682;  // 16-bit
constexpr size_t kTagOffset = 684;
constexpr size_t kHostValue692 = 692;  // 32-bit signed
constexpr size_t kHostValue696 = 696;
constexpr size_t kHostValue704 = 704;
constexpr size_t kHostValue708 = 708;
// The format area, bytes 736 to 761, carries inspection's findings to decoding.
constexpr size_t kPaletteOffset = 736;
constexpr size_t kPixelOffset = 740;
constexpr size_t kColorCount = 744;  // 32-bit, only the low 16 bits used
constexpr size_t kWhiteIndex = 748;  // 8-bit

// Data type codes.
constexpr int32_t DT_INDEXED256 = 4;
constexpr int32_t DT_INDEXED16 = 8;
constexpr int32_t DT_BLACKWHITE = 64;
constexpr int32_t DT_UNSUPPORTED = -1;

// The layout as the host defines it: fields in order, none overlapping, all inside.
static_assert(kFilePath + kFilePathSize == kHostText264, "filePath runs into hostText264");
static_assert(kHostText264 + 4 == kHostText268 && kHostText268 + 41 == kHostText309, "host texts overlap");
static_assert(kHostText309 + 251 == kHostValue560, "hostText309 runs into hostValue560");
static_assert(kHostValue562 + 2 <= kFileSize && kFileSize + 4 == kReadable, "file fields overlap");
static_assert(kBitsPerPixel + 4 == kWidth && kWidth + 4 == kHeight && kHeight + 4 == kXResolution &&
                  kXResolution + 4 == kYResolution && kYResolution + 4 == kDataType && kDataType + 4 == kPalette,
              "image fields are not consecutive");
static_assert(kHostValue682 + 2 == kTagOffset, "hostValue682 runs into tag");
static_assert(kPaletteOffset == 736 && kPixelOffset == 740 && kColorCount == 744 && kWhiteIndex == 748,
              "format area moved");
static_assert(kWhiteIndex + 1 <= kSize && kSize == 762, "record size");

}  // namespace info
}  // namespace vuzazo
