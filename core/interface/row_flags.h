// The flags word of the host's row callback, in both directions: 1 always, 4 on
// the first row of the transfer, 2 on the last. No <windows.h>.
#pragma once
#include <cstdint>

namespace vuzazo {

constexpr uint32_t kRowFlagAlways = 1;
constexpr uint32_t kRowFlagLast = 2;
constexpr uint32_t kRowFlagFirst = 4;

}  // namespace vuzazo
