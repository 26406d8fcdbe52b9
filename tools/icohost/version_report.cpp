#include "tools/icohost/version_report.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "tools/icohost/errors.h"
#include "tools/icohost/format_module.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {
namespace {

// The texts a version resource usually carries, in the order they are told.
const wchar_t* const kTexts[] = {L"ProductName",  L"ProductVersion",   L"FileDescription", L"FileVersion",
                                 L"InternalName", L"OriginalFilename", L"CompanyName",     L"LegalCopyright"};

std::wstring ownPath() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()));
    if (n < self.size()) return self.substr(0, n);
    self.resize(self.size() * 2);
  }
}

// The string table of the resource's first translation (language and code
// page), and the usual US English ones when it lists none.
std::vector<std::wstring> stringTables(std::vector<BYTE>& block) {
  std::vector<std::wstring> tables;
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
    const WORD* pair = static_cast<const WORD*>(value);
    for (UINT i = 0; i + 1 < length / 2; i += 2) {
      wchar_t name[32];
      std::swprintf(name, sizeof name / sizeof name[0], L"\\StringFileInfo\\%04x%04x\\", pair[i], pair[i + 1]);
      tables.push_back(name);
    }
  }
  tables.push_back(L"\\StringFileInfo\\040904E4\\");
  tables.push_back(L"\\StringFileInfo\\040904B0\\");
  return tables;
}

std::string textsOf(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return "  no version resource\n";
  for (const std::wstring& table : stringTables(block)) {
    std::string lines;
    for (const wchar_t* key : kTexts) {
      void* value = nullptr;
      UINT length = 0;
      if (!VerQueryValueW(block.data(), (table + key).c_str(), &value, &length) || length == 0) continue;
      std::wstring text(static_cast<const wchar_t*>(value), length);
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      lines += "  " + narrow(key) + ": " + narrow(text) + "\n";
    }
    if (!lines.empty()) return lines;
  }
  return "  no version texts\n";
}

}  // namespace

std::string versionReport(const FileArg& module) {
  const DWORD attributes = GetFileAttributesW(module.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    throw InputError("cannot read the version of module " + module.shown + ": no such file");
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    throw InputError("cannot read the version of module " + module.shown + ": it is a folder");
  if (!startsLikeADll(module))
    throw InputError("cannot read the version of module " + module.shown + ": it is not a DLL");
  std::string report = "icohost: icohost.exe\n" + textsOf(ownPath());
  report += "module: " + module.shown + "\n" + textsOf(module.path);
  return report;
}

}  // namespace vuzazo::icohost
