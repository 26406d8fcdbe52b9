// The shipped VUZAZO.fio as the host sees it: loaded by LoadLibrary from the test
// program's folder, its exports fetched by name through pointers of their exact
// stdcall types.
#pragma once
#include <windows.h>

#include <string>

#include "tools/host_side/module_exports.h"

namespace exports = vuzazo::exports;

struct VuzazoModule : vuzazo::ModuleExports {
  // Loads a module file (the shipped one by default) and resolves every export by
  // name; a missing export leaves its pointer null.
  static VuzazoModule load(const std::string& path);
  // The shipped module, loaded once per test program.
  static const VuzazoModule& shipped();
};

// Folder of the running test program, with a trailing backslash.
std::string programFolder();
// Full path of the shipped module.
std::string shippedModulePath();
