#include "tests/wine/harness/module.h"

#include <cstdlib>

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
  // A module without some export is the tests' to find: its pointer stays null.
  if (m.handle) vuzazo::resolveModuleExports(m.handle, &m);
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
