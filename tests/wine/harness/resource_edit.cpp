#include "tests/wine/harness/resource_edit.h"

#include <map>

namespace {
constexpr WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// A string table block holds 16 counted UTF-16 strings; block b has ids 16(b-1) .. 16(b-1)+15.
std::vector<std::wstring> readBlock(HMODULE data, UINT block) {
  std::vector<std::wstring> strings(16);
  HRSRC found = FindResourceExW(data, reinterpret_cast<LPCWSTR>(RT_STRING), MAKEINTRESOURCEW(block), kLanguage);
  // A block the source lacks reads as 16 empty strings, so texts can still be added to it.
  if (!found) return strings;
  auto* p = static_cast<const WCHAR*>(LockResource(LoadResource(data, found)));
  for (auto& s : strings) {
    WORD n = *p++;
    s.assign(p, n);
    p += n;
  }
  return strings;
}

std::vector<WCHAR> packBlock(const std::vector<std::wstring>& strings) {
  std::vector<WCHAR> out;
  for (const auto& s : strings) {
    out.push_back(static_cast<WCHAR>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}
}  // namespace

bool copyModuleWithStrings(const std::string& source, const std::string& destination,
                           const std::map<UINT, std::wstring>& texts) {
  if (!CopyFileA(source.c_str(), destination.c_str(), FALSE)) return false;
  // Loaded as data, so the module's DllMain does not run.
  HMODULE data = LoadLibraryExA(source.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!data) return false;
  std::map<UINT, std::vector<std::wstring>> blocks;
  for (const auto& [id, text] : texts) {
    // Id 35 falls in block 3 (35 / 16 + 1), at index 3 (35 % 16).
    const UINT block = id / 16 + 1;
    // Read once per block: a second read would drop texts already placed in it.
    if (!blocks.count(block)) blocks[block] = readBlock(data, block);
    blocks[block][id % 16] = text;
  }
  FreeLibrary(data);
  HANDLE update = BeginUpdateResourceA(destination.c_str(), FALSE);
  if (!update) return false;
  bool ok = true;
  for (const auto& [block, strings] : blocks) {
    std::vector<WCHAR> packed = packBlock(strings);
    ok = ok && UpdateResourceW(update, reinterpret_cast<LPCWSTR>(RT_STRING), MAKEINTRESOURCEW(block), kLanguage,
                               packed.data(), static_cast<DWORD>(packed.size() * sizeof(WCHAR)));
  }
  // After a failed update the flag is true, which discards the pending changes.
  return EndUpdateResourceA(update, !ok) && ok;
}

// A string that is not there is an empty one in its block.
bool copyModuleWithoutStrings(const std::string& source, const std::string& destination, const std::vector<UINT>& ids) {
  std::map<UINT, std::wstring> empty;
  for (UINT id : ids) empty[id];
  return copyModuleWithStrings(source, destination, empty);
}
