#include "tests/wine/harness/module.h"

#include <cstdlib>

namespace {
template <typename F>
F resolve(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

std::string programFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string shippedModulePath() { return programFolder() + "VUZAZO.fio"; }

VuzazoModule VuzazoModule::load(const std::string& path) {
  VuzazoModule m;
  m.handle = LoadLibraryA(path.c_str());
  if (!m.handle) return m;
  m.qvDLLGetFileFmtNum = resolve<exports::GetFileFmtNum>(m.handle, "qvDLLGetFileFmtNum");
  m.DlgProcIcoInfo = resolve<exports::DlgProc>(m.handle, "DlgProcIcoInfo");
  m.DlgProcFormatInfo = resolve<exports::DlgProc>(m.handle, "DlgProcFormatInfo");
  m.qvIcoGetFormatInfo = resolve<exports::GetFormatInfo>(m.handle, "qvIcoGetFormatInfo");
  m.qvIcoGetFileData = resolve<exports::GetFileData>(m.handle, "qvIcoGetFileData");
  m.qvIcoShowDlgFormatInfo = resolve<exports::ShowDlgFormatInfo>(m.handle, "qvIcoShowDlgFormatInfo");
  m.qvIcoShowDlgFileData = resolve<exports::ShowDlgFileData>(m.handle, "qvIcoShowDlgFileData");
  m.qvIcoShowDlgSaveOption = resolve<exports::ShowDlgSaveOption>(m.handle, "qvIcoShowDlgSaveOption");
  m.qvIcoFileRead = resolve<exports::FileRead>(m.handle, "qvIcoFileRead");
  m.qvIcoFileWrite = resolve<exports::FileWrite>(m.handle, "qvIcoFileWrite");
  m.qvIcoGetOffsetTable = resolve<exports::TwoWords>(m.handle, "qvIcoGetOffsetTable");
  m.qvIcoGetPreviewImage = resolve<exports::TwoWords>(m.handle, "qvIcoGetPreviewImage");
  m.ViewIconProc = resolve<exports::DlgProc>(m.handle, "ViewIconProc");
  return m;
}

const VuzazoModule& VuzazoModule::shipped() {
  static const VuzazoModule module = load(shippedModulePath());
  if (!module.handle) {
    // Nothing else can run without it; say why once, loudly.
    MessageBeep(0);
    std::abort();
  }
  return module;
}
