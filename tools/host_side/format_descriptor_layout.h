// FormatDescriptor as the host pieces here (icohost and the Wine tests) know it:
// the 112-byte block that names a module's format, its field offsets and the
// values a module of one format writes, stated on the host's side. The module has
// its own statement (module/frame/format_descriptor.h); the two are kept apart on
// purpose, so that the tests check the module against an independent one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {
namespace hostdesc {

constexpr size_t kSize = 112;

// Field offsets.
constexpr size_t kHostValue0 = 0;  // 16-bit
constexpr size_t kHostValue2 = 2;  // 16-bit
constexpr size_t kShortName = 28;  // NUL-terminated ANSI text
constexpr size_t kShortNameSize = 4;
constexpr size_t kLongName = 32;  // NUL-terminated ANSI text
constexpr size_t kLongNameSize = 48;
constexpr size_t kHostValue80 = 80;  // 32-bit
// Every other byte is zero.

// The values of a module that carries one format.
constexpr uint16_t kHostValue0Value = 7;
constexpr uint16_t kHostValue2Value = 0x4003;
constexpr uint32_t kHostValue80Value = 1;

static_assert(kShortName + kShortNameSize == kLongName && kLongName + kLongNameSize == kHostValue80 &&
                  kHostValue80 + 4 <= kSize,
              "the names and hostValue80 overlap or run past the block");

}  // namespace hostdesc
}  // namespace vuzazo
