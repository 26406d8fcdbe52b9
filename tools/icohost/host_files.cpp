#include "tools/icohost/host_files.h"

#include <cctype>

#include "tools/icohost/errors.h"

namespace icohost {
namespace {

// Pictures and icons larger than this are not something the host reads whole.
constexpr DWORD kMaxWholeFile = 256u << 20;

void requireExisting(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw HostError("cannot open " + path + ": " + lastErrorText());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw HostError("cannot open " + path + ": it is a folder");
}

}  // namespace

std::string lastErrorText() { return lastErrorText(GetLastError()); }

std::string lastErrorText(unsigned long code) {
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
  if (n == 0) return "error " + std::to_string(code);
  return std::string(text, n);
}

std::string fullPath(const std::string& name) {
  char buffer[MAX_PATH];
  char* filePart = nullptr;
  const DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, buffer, &filePart);
  if (n == 0 || n >= MAX_PATH) throw HostError("path too long or not valid: " + name);
  return std::string(buffer, n);
}

HostFile HostFile::openRead(const std::string& path) {
  requireExisting(path);
  const HFILE file = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
  if (file == HFILE_ERROR) throw HostError("cannot open " + path + ": " + lastErrorText());
  return HostFile(file);
}

HostFile HostFile::create(const std::string& path) {
  const HFILE file = _lcreat(path.c_str(), 0);
  if (file == HFILE_ERROR) throw HostError("cannot create " + path + ": " + lastErrorText());
  return HostFile(file);
}

void requireOutputFolder(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return;
  const std::string folder = path.substr(0, slash + 1);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw HostError("cannot create " + path + ": its folder " + folder + " does not exist");
}

uint32_t fileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    throw HostError("cannot read the size of " + path + ": " + lastErrorText());
  if (data.nFileSizeHigh != 0) throw HostError(path + " is larger than 4 GB");
  return data.nFileSizeLow;
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
  requireExisting(path);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw HostError("cannot open " + path + ": " + lastErrorText());
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  if (high != 0 || size > kMaxWholeFile) {
    CloseHandle(file);
    throw HostError(path + " is too large (more than 256 MB)");
  }
  std::vector<uint8_t> bytes(size);
  DWORD got = 0;
  const BOOL ok = size == 0 || ReadFile(file, bytes.data(), size, &got, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) throw HostError("cannot read " + path + ": " + lastErrorText(error));
  bytes.resize(got);
  return bytes;
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw HostError("cannot create " + path + ": " + lastErrorText());
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok || written != bytes.size()) {
    DeleteFileA(path.c_str());
    throw HostError("cannot write " + path + ": " + (ok ? std::string("disk full?") : lastErrorText(error)));
  }
}

bool endsWithNoCase(const std::string& name, const std::string& suffix) {
  if (suffix.size() > name.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
    const unsigned char b = static_cast<unsigned char>(suffix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

}  // namespace icohost
