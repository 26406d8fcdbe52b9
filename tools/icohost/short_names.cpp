#include "tools/icohost/short_names.h"

#include <windows.h>

#include "tools/icohost/errors.h"
#include "tools/icohost/file_identity.h"
#include "tools/icohost/text.h"

namespace vuzazo::icohost {
namespace {

std::string theCodePage() { return "the ANSI code page (" + std::to_string(GetACP()) + ")"; }

[[noreturn]] void refuse(const FileArg& file, const std::string& why) {
  throw InputError("cannot pass " + file.shown + " to the module: " + why);
}

// The short form, when it spells in ANSI and opens the same file or folder.
bool shortSpelling(const std::wstring& path, const ShortNameLookup& shortName, std::string* ansi) {
  const std::wstring shortForm = shortName(path);
  return !shortForm.empty() && spellsInAnsi(shortForm, ansi) && sameFile(shortForm, path);
}

}  // namespace

bool spellsInAnsi(const std::wstring& wide, std::string* ansi) {
  if (wide.empty()) {
    ansi->clear();
    return true;
  }
  // A UTF-8 code page spells everything, and takes neither flag; any other is
  // asked for no best fit ("?" or a look-alike), and the result is read back.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  const int size = static_cast<int>(wide.size());
  const int n =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, utf8 ? nullptr : &usedDefault);
  if (n <= 0 || usedDefault) return false;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), size, &out[0], n, nullptr, utf8 ? nullptr : &usedDefault);
  if (usedDefault) return false;
  const int back = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out.data(), n, nullptr, 0);
  if (back != size) return false;
  std::wstring again(static_cast<size_t>(back), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out.data(), n, &again[0], back);
  if (again != wide) return false;
  *ansi = out;
  return true;
}

std::wstring platformShortName(const std::wstring& path) {
  const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return std::wstring();
  std::wstring shortForm(n, L'\0');
  const DWORD got = GetShortPathNameW(path.c_str(), &shortForm[0], n);
  if (got == 0 || got >= n) return std::wstring();
  shortForm.resize(got);
  return shortForm;
}

FileArg inWindowsFolder(const std::string& name, const std::string& shown) {
  std::wstring folder(MAX_PATH, L'\0');
  const UINT n = GetWindowsDirectoryW(&folder[0], MAX_PATH);
  folder.resize(n < MAX_PATH ? n : 0);
  return FileArg{folder + L"\\" + widen(name), shown};
}

std::string moduleSpelling(const FileArg& file, const ShortNameLookup& shortName) {
  std::string ansi;
  if (spellsInAnsi(file.path, &ansi)) return ansi;
  if (GetFileAttributesW(file.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (shortSpelling(file.path, shortName, &ansi)) return ansi;
    refuse(file, theCodePage() +
                     " cannot spell its path, and the file system has no short (8.3) name for it; name it and its "
                     "folders in characters the code page has");
  }
  // Not made yet: only its folder can have a short name.
  const size_t slash = file.path.find_last_of(L"\\/");
  const std::wstring folder = file.path.substr(0, slash == std::wstring::npos ? 0 : slash + 1);
  const std::wstring leaf = file.path.substr(folder.size());
  std::string ansiLeaf;
  if (!spellsInAnsi(leaf, &ansiLeaf))
    refuse(file, theCodePage() +
                     " cannot spell its name, and a file not made yet has no short (8.3) name; name it in characters "
                     "the code page has, or make the file first");
  if (shortSpelling(folder, shortName, &ansi)) {
    if (!ansi.empty() && ansi.back() != '\\' && ansi.back() != '/') ansi += '\\';
    return ansi + ansiLeaf;
  }
  refuse(file, theCodePage() +
                   " cannot spell its folder, and the file system has no short (8.3) name for it; name the folders in "
                   "characters the code page has");
}

}  // namespace vuzazo::icohost
