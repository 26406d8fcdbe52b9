#include "core/dialogs/thousands.h"

namespace vuzazo {

void FormatThousands(uint32_t value, char separator, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  // Digits least significant first; a 32-bit value has at most ten.
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);

  size_t out = 0;
  for (int i = count - 1; i >= 0; --i) {
    if (out + 1 >= size) break;
    buffer[out++] = digits[i];
    // i digits are still to come: a whole number of groups means a group ends here.
    if (separator != '\0' && i > 0 && i % 3 == 0) {
      if (out + 1 >= size) break;
      buffer[out++] = separator;
    }
  }
  buffer[out] = '\0';
}

}  // namespace vuzazo
