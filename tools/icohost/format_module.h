// The format module icohost drives: loaded from a path, its exports resolved by
// name with their exact argument words, as the host image editor does.
#pragma once
#include <windows.h>

#include <string>

#include "tools/host_side/module_exports.h"
#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

// The module's exports (tools/host_side/module_exports.h), all of them present,
// with what icohost tells about the module.
struct FormatModule : ModuleExports {
  std::string shown;  // the module as the user named it, for messages
  std::string name;   // file name alone, for messages
  // True when the host library hands the module's reports to icohost, which then
  // tells them with each failure; false when it prints them itself.
  bool reportsCollected = false;
};

// True unless the file opens and does not start as a DLL does ("MZ").
bool startsLikeADll(const FileArg& file);

// The module beside icohost.exe, shown as such.
FileArg defaultModule();

// Loads the module (its imports, DADUVUV.dll among them, are looked for beside it
// first), resolves all thirteen exports of the format module interface, and asks
// the host library for the module's reports. Throws InputError naming the file
// when it is not a DLL, cannot be loaded or lacks an export.
FormatModule loadFormatModule(const FileArg& file);

}  // namespace vuzazo::icohost
