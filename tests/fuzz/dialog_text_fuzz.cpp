// The Properties dialog's text routines over any input: a path of up to 260 bytes
// with any limit, and any number with any separator into any buffer size. Each
// buffer is allocated at its exact size so that a write past it is caught, and
// the results are checked against what the routines promise.
//
// Input: byte 0-1 the limit (little-endian), byte 2 the separator, byte 3 the
// number buffer's size, bytes 4-7 the number, the rest the path (not necessarily
// NUL-terminated).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/dialogs/short_path.h"
#include "core/dialogs/thousands.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vuzazo;
using fuzz::check;
using fuzz::writeSeed;

namespace {

void fuzzPath(const uint8_t* data, size_t size, size_t limit) {
  std::unique_ptr<char[]> text(new char[kPathTextSize]);
  std::memset(text.get(), 0, kPathTextSize);
  const size_t n = size < kPathTextSize ? size : kPathTextSize;
  std::memcpy(text.get(), data, n);
  size_t length = 0;
  while (length < kPathTextSize && text[length] != '\0') ++length;
  if (length == kPathTextSize) length = kPathTextSize - 1;
  const std::string before(text.get(), length);

  check(ShortenPath(text.get(), limit) == 1, "result is not 1");
  size_t after = 0;
  while (after < kPathTextSize && text[after] != '\0') ++after;
  check(after < kPathTextSize, "result is not terminated inside the buffer");
  const std::string result(text.get(), after);

  const size_t effective = limit > kPathTextSize ? kPathTextSize : limit;
  if (before.size() <= effective) {
    check(result == before, "a path within the limit changed");
    return;
  }
  if (result == before) return;  // the marker form did not fit the buffer
  const size_t head = before.size() < 3 ? before.size() : 3;
  check(result.compare(0, head, before, 0, head) == 0, "the head changed");
  check(result.compare(head, 4, "...\\") == 0, "no marker after the head");
  const std::string tail = result.substr(head + 4);
  check(tail.size() <= before.size() - head, "the kept part grew");
  check(before.compare(before.size() - tail.size(), tail.size(), tail) == 0, "the kept part is not the path's end");
  // Either it fits, or nothing that could still go is left: the kept part is the name.
  const size_t slash = tail.find('\\');
  check(result.size() <= effective || slash == std::string::npos || slash + 1 == tail.size(),
        "shortening stopped while a directory was left");
}

void fuzzNumber(uint32_t value, char separator, size_t size) {
  std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
  FormatThousands(value, separator, text.get(), size);
  if (size == 0) return;
  const size_t length = std::strlen(text.get());
  check(length < size, "number text overran its buffer");
  // The same text built another way: insert the separator into the plain digits.
  const std::string digits = std::to_string(value);
  std::string whole;
  for (size_t i = 0; i < digits.size(); ++i) {
    whole += digits[i];
    const size_t left = digits.size() - 1 - i;
    if (separator != '\0' && left > 0 && left % 3 == 0) whole += separator;
  }
  const size_t expected = whole.size() < size - 1 ? whole.size() : size - 1;
  check(length == expected && whole.compare(0, length, text.get()) == 0, "number text differs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("VUZAZO_WRITE_SEEDS");
  if (dir == nullptr) return 0;
  struct Seed {
    const char* name;
    uint16_t limit;
    char separator;
    uint8_t numberSize;
    uint32_t number;
    const char* path;
  };
  const Seed seeds[] = {
      {"dialog", 30, ',', 14, 1234567, "c:\\images\\icons\\older\\sample.ico"},
      {"root-file", 30, '.', 6, 101376, "c:\\a-very-long-file-name-for-the-field.ico"},
      {"no-backslash", 10, 0, 3, 999, "abcdefghijklmnopqrstuvwxyz"},
      {"network", 20, ' ', 9, 4294967295u, "\\\\server\\share\\dir\\file.ico"},
      {"big-limit", 300, ',', 14, 0, "c:\\x\\y\\z.ico"},
      {"head-only", 1, ',', 0, 5, "c:"},
      {"number-cut", 30, ',', 4, 1234567, "c:\\short.ico"},
      {"number-cut-before-separator", 30, ',', 2, 1234, "c:\\short.ico"},
  };
  for (const Seed& s : seeds) {
    std::string bytes;
    bytes += static_cast<char>(s.limit & 0xff);
    bytes += static_cast<char>(s.limit >> 8);
    bytes += s.separator;
    bytes += static_cast<char>(s.numberSize);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(s.number >> (8 * i));
    bytes += s.path;
    writeSeed(dir, s.name, bytes);
  }
  // A path longer than the buffer, with no end inside it.
  const std::string head = {char(40), 0, ',', 14, 1, 0, 0, 0};
  writeSeed(dir, "unterminated", head + "c:\\dir\\" + std::string(300, 'a'));
  // A name alone as long as the buffer: even with every directory gone the
  // marker form does not fit, and the path stays as it was.
  writeSeed(dir, "name-fills-the-buffer", head + "c:\\" + std::string(300, 'a'));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const size_t limit = static_cast<size_t>(data[0] | (data[1] << 8));
  const char separator = static_cast<char>(data[2]);
  const size_t numberSize = data[3] % 20;
  const uint32_t number = static_cast<uint32_t>(data[4]) | (static_cast<uint32_t>(data[5]) << 8) |
                          (static_cast<uint32_t>(data[6]) << 16) | (static_cast<uint32_t>(data[7]) << 24);
  fuzzPath(data + 8, size - 8, limit);
  fuzzNumber(number, separator, numberSize);
  return 0;
}
