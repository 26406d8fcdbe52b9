#include "tools/icohost/format_module.h"

#include "tools/icohost/errors.h"
#include "tools/icohost/host_files.h"

namespace icohost {
namespace {

template <typename F>
void resolve(const FormatModule& m, const char* name, F* out) {
  FARPROC p = GetProcAddress(m.handle, name);
  if (!p) throw HostError("module " + m.path + " has no export " + name);
  *out = reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

}  // namespace

std::string defaultModulePath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self(path, n < MAX_PATH ? n : 0);
  return self.substr(0, self.find_last_of("\\/") + 1) + "VUZAZO.fio";
}

FormatModule loadFormatModule(const std::string& path) {
  FormatModule m;
  m.path = fullPath(path);
  m.name = m.path.substr(m.path.find_last_of("\\/") + 1);
  if (GetFileAttributesA(m.path.c_str()) == INVALID_FILE_ATTRIBUTES)
    throw HostError("cannot load module " + m.path + ": " + lastErrorText());
  // With a full path and the altered search order, the module's own folder is
  // searched first for its imports: DADUVUV.dll ships beside the host's modules.
  m.handle = LoadLibraryExA(m.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m.handle) {
    const DWORD error = GetLastError();
    std::string why = lastErrorText(error);
    if (error == ERROR_MOD_NOT_FOUND) why += " (it needs DADUVUV.dll beside it)";
    throw HostError("cannot load module " + m.path + ": " + why);
  }
  resolve(m, "qvDLLGetFileFmtNum", &m.qvDLLGetFileFmtNum);
  resolve(m, "qvIcoGetFormatInfo", &m.qvIcoGetFormatInfo);
  resolve(m, "qvIcoGetFileData", &m.qvIcoGetFileData);
  resolve(m, "qvIcoShowDlgFormatInfo", &m.qvIcoShowDlgFormatInfo);
  resolve(m, "qvIcoShowDlgFileData", &m.qvIcoShowDlgFileData);
  resolve(m, "qvIcoFileRead", &m.qvIcoFileRead);
  resolve(m, "qvIcoFileWrite", &m.qvIcoFileWrite);
  resolve(m, "qvIcoShowDlgSaveOption", &m.qvIcoShowDlgSaveOption);
  resolve(m, "qvIcoGetOffsetTable", &m.qvIcoGetOffsetTable);
  resolve(m, "qvIcoGetPreviewImage", &m.qvIcoGetPreviewImage);
  resolve(m, "ViewIconProc", &m.ViewIconProc);
  resolve(m, "DlgProcIcoInfo", &m.DlgProcIcoInfo);
  resolve(m, "DlgProcFormatInfo", &m.DlgProcFormatInfo);
  return m;
}

}  // namespace icohost
