#include "tools/icohost/host_files.h"

#include <cctype>

#include "tools/icohost/errors.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {
namespace {

// Pictures and icons larger than this are not something the host reads whole.
constexpr DWORD kMaxWholeFile = 256u << 20;

// Why an existing input cannot be opened, in words.
std::string openRefusal(DWORD error) {
  // For an input, a missing folder and a missing file read the same. writeRefusal words a missing
  // folder separately, because an output file may rightly be absent while its folder may not.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no such file";
  if (error == ERROR_ACCESS_DENIED) return "permission denied";
  if (error == ERROR_SHARING_VIOLATION) return "another program holds it open";
  return lastErrorText(error);
}

// Must come before CreateFileW: opening a folder there fails with access denied, which openRefusal
// would tell as "permission denied" rather than "it is a folder".
void requireExisting(const FileArg& file) {
  const DWORD attributes = GetFileAttributesW(file.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    throw InputError("cannot open " + file.shown + ": " + openRefusal(GetLastError()));
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw InputError("cannot open " + file.shown + ": it is a folder");
}

// The folder part of a name as typed ("out/x.png" -> "out"), "" for none.
std::string folderOf(const std::string& name) {
  // A separator at position 0 is kept, so "/x.png" gives "/" and not "", which would read as no
  // folder typed.
  const size_t slash = name.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  return name.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string lastErrorText() { return lastErrorText(GetLastError()); }

std::string lastErrorText(unsigned long code) {
  wchar_t text[512] = L"";
  // FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 in the text, as there are no arguments
  // to fill them. The loop below then cuts line breaks, spaces and full stops from the end:
  // "Access is denied.\r\n" becomes "Access is denied", which fits inside a longer message.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text / sizeof text[0], nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ' || text[n - 1] == L'.')) --n;
  if (n == 0) return "error " + std::to_string(code);
  return narrow(std::wstring(text, n));
}

FileArg fileArg(const std::string& argument, const std::string& shown) {
  FileArg file;
  file.shown = shown;
  const std::wstring wide = widen(argument);
  if (wide.empty()) throw InputError("an empty name is not a file");
  // Without a buffer the call returns the size needed, final zero included; the second call
  // returns the length without it. For C:\a.ico that is 9, then 8, so the resize below drops the
  // zero from the string.
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) throw InputError(shown + " is not a name this system takes: " + lastErrorText());
  std::wstring buffer(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, &buffer[0], nullptr);
  if (got == 0 || got >= n) throw InputError(shown + " is not a name this system takes");
  buffer.resize(got);
  file.path = buffer;
  return file;
}

HostFile HostFile::openRead(const FileArg& file) {
  requireExisting(file);
  // As _lopen(OF_READ | OF_SHARE_DENY_WRITE) opens it, by the wide name.
  HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw InputError("cannot open " + file.shown + ": " + openRefusal(GetLastError()));
  return HostFile(static_cast<HFILE>(reinterpret_cast<INT_PTR>(handle)));
}

HostFile HostFile::create(const FileArg& file) {
  // As _lcreat(name, 0) creates it.
  HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) cannotWrite(file, writeRefusal(GetLastError()));
  return HostFile(static_cast<HFILE>(reinterpret_cast<INT_PTR>(handle)));
}

void cannotWrite(const FileArg& file, const std::string& why) {
  throw InputError("cannot write " + file.shown + ": " + why);
}

std::string writeRefusal(unsigned long error) {
  if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return "permission denied";
  if (error == ERROR_PATH_NOT_FOUND) return "no such folder";
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return "the disk is full";
  return lastErrorText(error);
}

void requireWritable(const FileArg& file) {
  const DWORD attributes = GetFileAttributesW(file.path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) cannotWrite(file, "it is a folder");
    // Windows refuses to write a read-only file to anyone; so does icohost, also
    // where the platform would let a privileged user through.
    if (attributes & FILE_ATTRIBUTE_READONLY) cannotWrite(file, "it is read-only");
  }
  const size_t slash = file.path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    // The separator stays on the folder's name: for C:\x.png this asks about the root "C:\", not
    // "C:", which would mean the current folder of that drive.
    const std::wstring folder = file.path.substr(0, slash + 1);
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      const std::string typed = folderOf(file.shown);
      cannotWrite(file, typed.empty() ? "no such folder" : "there is no folder " + typed);
    }
  }
  // The file itself: opened for writing where it is, or made and at once removed
  // where it is not, so that permissions refuse now rather than after the work.
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  // OPEN_EXISTING does not truncate, so a file already there keeps its contents. CREATE_NEW fails
  // if the file has appeared since its attributes were read, so delete-on-close can only remove
  // the file this call made.
  HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, existed ? OPEN_EXISTING : CREATE_NEW,
                              existed ? FILE_ATTRIBUTE_NORMAL : FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) cannotWrite(file, writeRefusal(GetLastError()));
  CloseHandle(handle);
}

size_t requireExtension(const FileArg& file, const std::vector<std::string>& extensions) {
  for (size_t i = 0; i < extensions.size(); ++i)
    if (endsWithNoCase(file.shown, extensions[i])) return i;
  std::string list;
  for (size_t i = 0; i < extensions.size(); ++i)
    list += (i == 0 ? "" : i + 1 == extensions.size() ? " or " : ", ") + extensions[i];
  throw InputError("cannot write " + file.shown + ": its extension names no format icohost writes here (" + list + ")");
}

uint32_t fileSizeOf(const FileArg& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file.path.c_str(), GetFileExInfoStandard, &data))
    throw InputError("cannot read the size of " + file.shown + ": " + openRefusal(GetLastError()));
  // The result holds 32 bits, so a size that needs the high half is refused rather than cut.
  if (data.nFileSizeHigh != 0) throw InputError(file.shown + " is larger than 4 GB");
  return data.nFileSizeLow;
}

std::vector<uint8_t> readWholeFile(const FileArg& file) {
  requireExisting(file);
  HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw InputError("cannot open " + file.shown + ": " + openRefusal(GetLastError()));
  DWORD high = 0;
  const DWORD size = GetFileSize(handle, &high);
  if (high != 0 || size > kMaxWholeFile) {
    CloseHandle(handle);
    throw InputError(file.shown + " is too large (more than 256 MB)");
  }
  std::vector<uint8_t> bytes(size);
  DWORD got = 0;
  const BOOL ok = size == 0 || ReadFile(handle, bytes.data(), size, &got, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!ok) throw InputError("cannot read " + file.shown + ": " + lastErrorText(error));
  bytes.resize(got);
  return bytes;
}

void writeWholeFile(const FileArg& file, const std::vector<uint8_t>& bytes) {
  HANDLE handle =
      CreateFileW(file.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) cannotWrite(file, writeRefusal(GetLastError()));
  DWORD written = 0;
  const BOOL ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  // A write that succeeds but stores fewer bytes than asked is told as a full disk. The handle is
  // closed by now, which the delete needs because the file was opened with no sharing; a
  // half-written output is not left behind.
  if (!ok || written != bytes.size()) {
    deleteFile(file);
    cannotWrite(file, ok ? std::string("the disk is full") : writeRefusal(error));
  }
}

void deleteFile(const FileArg& file) { DeleteFileW(file.path.c_str()); }

bool endsWithNoCase(const std::string& name, const std::string& suffix) {
  // Keeps the subtraction in the loop from wrapping below zero. An empty suffix matches any name.
  if (suffix.size() > name.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    // tolower is undefined for negative values, which the bytes of a UTF-8 name can be where char
    // is signed, hence the unsigned casts.
    const unsigned char a = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
    const unsigned char b = static_cast<unsigned char>(suffix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

}  // namespace vuzazo::icohost
