#include "core/dialogs/short_path.h"

#include <cstring>

namespace vuzazo {

namespace {
constexpr char kMarker[] = "...\\";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
constexpr size_t kHeadLength = 3;  // drive letter, colon and backslash
}  // namespace

int ShortenPath(char* text, size_t limit) {
  if (limit > kPathTextSize) limit = kPathTextSize;
  size_t length = 0;
  while (length < kPathTextSize && text[length] != '\0') ++length;
  if (length == kPathTextSize) {
    length = kPathTextSize - 1;
    text[length] = '\0';
  }
  if (length <= limit) return 1;

  const size_t head = length < kHeadLength ? length : kHeadLength;
  // The file name starts after the last backslash. A backslash inside the head (the
  // drive's own, at the third character) leaves no directory part; one before it
  // does not count, so the name then starts right after the head.
  size_t nameStart = head;
  for (size_t i = length; i > kHeadLength - 1;) {
    --i;
    if (text[i] == '\\') {
      nameStart = i + 1;
      break;
    }
  }

  // The directory part is [dirBegin, nameStart): each component ends with its
  // backslash, so removing one always finds that backslash before nameStart.
  size_t dirBegin = head;
  size_t total = head + kMarkerLength + (length - dirBegin);
  while (total > limit && dirBegin < nameStart) {
    size_t end = dirBegin;
    while (text[end] != '\\') ++end;
    total -= end + 1 - dirBegin;
    dirBegin = end + 1;
  }
  if (total >= kPathTextSize) return 1;

  std::memmove(text + head + kMarkerLength, text + dirBegin, length - dirBegin + 1);
  std::memcpy(text + head, kMarker, kMarkerLength);
  return 1;
}

}  // namespace vuzazo
