// The host's interface takes file names in the ANSI code page: the record's
// filePath, the chooser's file name and its profile. A name that code page cannot
// spell would reach the module with "?" in it and name no file at all, so such a
// name is passed in its short 8.3 form, which is plain ASCII, or the command is
// refused with the reason; a name is never changed silently.
#pragma once
#include <functional>
#include <string>

#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

// The short form of a full path ("" when there is none); the platform's
// GetShortPathNameW unless a caller supplies another.
using ShortNameLookup = std::function<std::wstring(const std::wstring& path)>;
std::wstring platformShortName(const std::wstring& path);

// The name of `file` as the module is to be given it, in the ANSI code page:
// - a path the code page spells is its ANSI form, unchanged;
// - an existing file, otherwise, its short form, which must spell losslessly and
//   name the same file;
// - a file not made yet, the short form of its folder and its own name, which the
//   code page must then spell.
// Anything else throws InputError saying why.
std::string moduleSpelling(const FileArg& file, const ShortNameLookup& shortName = platformShortName);

// A bare name in the Windows folder, where a private profile named without a
// folder lives.
FileArg inWindowsFolder(const std::string& name, const std::string& shown);

// The ANSI form of `wide` when the code page spells every character of it.
bool spellsInAnsi(const std::wstring& wide, std::string* ansi);

}  // namespace vuzazo::icohost
