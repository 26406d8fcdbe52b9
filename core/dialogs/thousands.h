// Decimal numbers with a thousands separator, as the Properties dialog shows sizes.
// The separator is one character chosen by the caller (the glue reads it from the
// system's international settings).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vuzazo {

// Room for the longest text: 4,294,967,295 and its NUL.
constexpr size_t kThousandsTextSize = 14;

// Writes value in decimal into buffer (size bytes, NUL included), a separator
// between each group of three digits counted from the right; a separator of '\0'
// writes the digits alone. Groups after the first always have three digits
// (1,005), the first never has leading zeros. A buffer too small for the text
// receives as much of it as fits, NUL-terminated.
void FormatThousands(uint32_t value, char separator, char* buffer, size_t size);

}  // namespace vuzazo
