// --version: what the version resources of icohost.exe and of the module say,
// their texts as they are in the resources, read as the shell reads them (the
// version library), without loading the module.
#pragma once
#include <string>

#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

// "icohost: icohost.exe" and "module: NAME", each followed by one
// "  Key: value" line per text of its version resource (FileDescription,
// FileVersion, ProductName, ProductVersion, ...), or "  no version resource".
// Throws InputError when the module is missing, a folder or not a DLL.
std::string versionReport(const FileArg& module);

}  // namespace vuzazo::icohost
