// FormatDescriptor: the 112-byte block through which the host learns the format's
// names. Like ImageFileInfo it is the host's byte layout, so each field is named
// once by its offset and written through the little-endian helpers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {
namespace descriptor {

constexpr size_t kSize = 112;  // FORMAT_DESCRIPTOR_SIZE

// Field offsets and the values the module writes.
constexpr size_t kHostValue0 = 0;  // 16-bit
constexpr size_t kHostValue2 = 2;  // 16-bit
constexpr size_t kHostValue4 = 4;  // 32-bit each, up to hostValue24
constexpr size_t kHostValue8 = 8;
constexpr size_t kHostValue12 = 12;
constexpr size_t kHostValue16 = 16;
constexpr size_t kHostValue20 = 20;
constexpr size_t kHostValue24 = 24;
constexpr size_t kShortName = 28;  // NUL-terminated text
constexpr size_t kShortNameSize = 4;
constexpr size_t kLongName = 32;  // NUL-terminated text
constexpr size_t kLongNameSize = 48;
constexpr size_t kHostValue80 = 80;  // 32-bit
constexpr size_t kHostValue84 = 84;
constexpr size_t kHostValue88 = 88;
constexpr size_t kTail = 92;  // 20 bytes, left zero
constexpr size_t kTailSize = 20;

constexpr uint16_t kHostValue0Value = 7;
constexpr uint16_t kHostValue2Value = 0x4003;
constexpr uint32_t kHostValue80Value = 1;

static_assert(kHostValue0 + 2 == kHostValue2 && kHostValue2 + 2 == kHostValue4, "leading 16-bit fields");
static_assert(kHostValue4 + 4 == kHostValue8 && kHostValue8 + 4 == kHostValue12 && kHostValue12 + 4 == kHostValue16 &&
                  kHostValue16 + 4 == kHostValue20 && kHostValue20 + 4 == kHostValue24 &&
                  kHostValue24 + 4 == kShortName,
              "32-bit fields before the names are not consecutive");
static_assert(kShortName + kShortNameSize == kLongName, "shortName runs into longName");
static_assert(kLongName + kLongNameSize == kHostValue80, "longName runs into hostValue80");
static_assert(kHostValue80 + 4 == kHostValue84 && kHostValue84 + 4 == kHostValue88 && kHostValue88 + 4 == kTail,
              "trailing 32-bit fields are not consecutive");
static_assert(kTail + kTailSize == kSize && kSize == 112, "descriptor size");

}  // namespace descriptor
}  // namespace vuzazo
