// Makes a copy of a module whose string table lacks some strings, for testing
// what happens at attach (which runs before any import can be patched).
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// Copies `source` to `destination` and empties the given string ids in the copy's
// US English string table. Returns false when the copy or the update fails.
bool copyModuleWithoutStrings(const std::string& source, const std::string& destination, const std::vector<UINT>& ids);

// Copies `source` to `destination` and gives the listed string ids the listed
// texts (added or replaced) in the copy's US English string table.
bool copyModuleWithStrings(const std::string& source, const std::string& destination,
                           const std::map<UINT, std::wstring>& texts);
