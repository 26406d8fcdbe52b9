#include "tools/icohost/text.h"

#include <windows.h>

#include <io.h>
#include <vector>

namespace vuzazo::icohost {

std::wstring widen(const std::string& utf8) {
  // The platform call treats a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

namespace {

std::string toCodePage(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n =
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace

std::string narrow(const std::wstring& wide) { return toCodePage(CP_UTF8, wide); }

bool environmentSays(const wchar_t* name) {
  wchar_t value[8] = L"";
  const DWORD n = GetEnvironmentVariableW(name, value, 8);
  // Unset or empty gives n = 0 and "0" is turned down, while "1" or "00" passes.
  return n > 0 && n < 8 && !(n == 1 && value[0] == L'0');
}

namespace {

// The width of the passing line on stderr, 0 when none is shown.
size_t passingWidth = 0;

bool writeConsole(FILE* stream, const std::string& utf8) {
  HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!handle || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  const std::wstring wide = widen(utf8);
  DWORD written = 0;
  return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}

// True when standard output goes to the same terminal as the passing line, which
// its text would then overwrite: scripts/icohost says so under Wine
// (ICOHOST_STDOUT_TERMINAL), the console on Windows.
bool stdoutIsTerminal() {
  wchar_t value[4] = L"";
  const DWORD n = GetEnvironmentVariableW(L"ICOHOST_STDOUT_TERMINAL", value, 4);
  if (n > 0 && n < 4) return value[0] == L'1';
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void clearBefore(FILE* stream) {
  if (passingWidth != 0 && (stream == stderr || stdoutIsTerminal())) clearPassingLine();
}

}  // namespace

void clearPassingLine() {
  if (passingWidth == 0) return;
  const size_t width = passingWidth;
  passingWidth = 0;
  writeText(stderr, "\r" + std::string(width, ' ') + "\r");
}

void writePassingLine(const std::string& utf8) {
  clearPassingLine();
  writeText(stderr, utf8 + "\r");
  passingWidth = widen(utf8).size();
}

void writeUtf8(FILE* stream, const std::string& utf8) {
  clearBefore(stream);
  std::fflush(stream);
  if (writeConsole(stream, utf8)) return;
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

void writeText(FILE* stream, const std::string& utf8) {
  clearBefore(stream);
  std::fflush(stream);
  if (writeConsole(stream, utf8)) return;
  std::string bytes = utf8;
  if (!environmentSays(L"ICOHOST_UTF8")) {
    const UINT codePage = GetConsoleOutputCP();
    bytes = toCodePage(codePage ? codePage : GetOEMCP(), widen(utf8));
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

}  // namespace vuzazo::icohost
