#include "tools/icohost/format_module.h"

#include "tools/icohost/errors.h"
#include "tools/icohost/reports.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {

// A DLL starts with "MZ"; anything else is named for what it is not before the
// loader's own words ("Bad EXE format for %1") can be shown.
bool startsLikeADll(const FileArg& file) {
  HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return true;  // the loader says why
  char magic[2] = {};
  DWORD got = 0;
  const BOOL ok = ReadFile(handle, magic, sizeof magic, &got, nullptr);
  CloseHandle(handle);
  return ok && got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

FileArg defaultModule() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()));
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  FileArg file;
  file.path = self.substr(0, self.find_last_of(L"\\/") + 1) + L"VUZAZO.fio";
  file.shown = "VUZAZO.fio beside icohost.exe";
  return file;
}

FormatModule loadFormatModule(const FileArg& file) {
  FormatModule m;
  m.shown = file.shown;
  const size_t slash = file.path.find_last_of(L"\\/");
  m.name = narrow(slash == std::wstring::npos ? file.path : file.path.substr(slash + 1));
  const DWORD attributes = GetFileAttributesW(file.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw InputError("cannot load module " + m.shown + ": no such file");
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw InputError("cannot load module " + m.shown + ": it is a folder");
  if (!startsLikeADll(file)) throw InputError("cannot load module " + m.shown + ": it is not a DLL");
  // With a full path and the altered search order, the module's own folder is
  // searched first for its imports: DADUVUV.dll ships beside the host's modules.
  m.handle = LoadLibraryExW(file.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m.handle) {
    const DWORD error = GetLastError();
    std::string why = lastErrorText(error);
    if (error == ERROR_BAD_EXE_FORMAT || error == ERROR_INVALID_EXE_SIGNATURE || error == ERROR_BAD_FORMAT)
      why = "it is not a DLL this system loads (" + why + ")";
    if (error == ERROR_MOD_NOT_FOUND) why += " (it needs DADUVUV.dll beside it)";
    throw InputError("cannot load module " + m.shown + ": " + why);
  }
  if (const char* missing = resolveModuleExports(m.handle, &m))
    throw InputError("module " + m.shown + " has no export " + missing + " (it is not a format module)");
  m.reportsCollected = collectReports();
  return m;
}

}  // namespace vuzazo::icohost
