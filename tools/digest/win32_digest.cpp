// win32_digest.exe: the digest of what the shipped module delivers for every .ico
// and .png file of a folder, loading VUZAZO.fio as the host does and calling its
// exports as the host does: qvIcoGetFileData on the open file, the record's
// fields and its palette read back with GetPaletteEntries, then qvIcoFileRead
// with a row callback that takes every row. A .png is digested as an icon of that
// one image (pngAsIcon), written to a temporary file for the module to open.
// The lines are those of delivery_digest.h, the same as native_digest prints
// over the core's walks.
//
//   win32_digest.exe [--module PATH] DIR
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/common/bytes.h"
#include "tools/digest/delivery_digest.h"
#include "tools/host_side/host_record_layout.h"
#include "tools/host_side/module_exports.h"

namespace {

using namespace vuzazo::digest;
namespace hostrec = vuzazo::hostrec;

std::vector<Report>& received() {
  static std::vector<Report> reports;
  return reports;
}

// The stand-in host library passes every report the module makes on to here.
void __cdecl receiveReport(int operation, int stage, int step, int messageId, const char*) {
  received().push_back({operation, stage, step, messageId});
}

std::vector<Report> takeReports() {
  std::vector<Report> reports;
  reports.swap(received());
  return reports;
}

bool readWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  HANDLE f =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(f, nullptr);
  bytes->assign(size, 0);
  DWORD got = 0;
  const BOOL ok = size == 0 || ReadFile(f, bytes->data(), size, &got, nullptr);
  CloseHandle(f);
  return ok && got == size;
}

bool writeWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
  return ok && put == bytes.size();
}

struct RowSink {
  FileDigest* digest;
};

LONG WINAPI putRow(LONG context, LONG, LONG row, LONG width, LONG, void** rowCell, LONG flags, LONG, LONG) {
  auto* sink = reinterpret_cast<RowSink*>(context);
  if (!rowCell || !*rowCell || width < 0) return 0;
  sink->digest->row(static_cast<uint32_t>(row), static_cast<uint32_t>(width), static_cast<uint32_t>(flags),
                    static_cast<const uint8_t*>(*rowCell));
  return 1;
}

std::vector<Rgb> paletteOf(HPALETTE palette) {
  std::vector<Rgb> colours;
  if (!palette) return colours;
  const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0 || count > 256) return colours;
  std::vector<PALETTEENTRY> entries(count);
  const UINT got = GetPaletteEntries(palette, 0, count, entries.data());
  for (UINT i = 0; i < got; ++i) colours.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
  return colours;
}

// Inspects and decodes the file at path as the host does.
FileDigest digestFile(const vuzazo::ModuleExports& m, const std::string& path) {
  FileDigest digest;
  takeReports();
  HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) {
    digest.inspectionRefused(-2, {});
    return digest;
  }
  HGLOBAL record = m.qvIcoGetFileData(file, 0, 0, 0);
  if (!record || record == reinterpret_cast<HGLOBAL>(static_cast<LONG_PTR>(-1))) {
    digest.inspectionRefused(static_cast<int32_t>(reinterpret_cast<LONG_PTR>(record)), takeReports());
    _lclose(file);
    return digest;
  }
  RecordFields fields;
  HPALETTE palette = nullptr;
  if (const uint8_t* r = static_cast<const uint8_t*>(GlobalLock(record))) {
    fields.width = vuzazo::loadU32(r + hostrec::kWidth);
    fields.height = vuzazo::loadU32(r + hostrec::kHeight);
    fields.dataType = vuzazo::loadI32(r + hostrec::kDataType);
    fields.bitsPerPixel = vuzazo::loadI32(r + hostrec::kBitsPerPixel);
    fields.colorCount = vuzazo::loadU16(r + hostrec::kColorCount);
    fields.whiteIndex = r[hostrec::kWhiteIndex];
    palette = reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(vuzazo::loadU32(r + hostrec::kPalette)));
    GlobalUnlock(record);
  }
  digest.record(fields, paletteOf(palette));
  RowSink sink{&digest};
  const LONG result = m.qvIcoFileRead(file, 0, record, reinterpret_cast<LONG>(&sink), putRow, 0);
  digest.decoded(result, takeReports());
  if (palette) DeleteObject(palette);
  GlobalFree(record);
  _lclose(file);
  return digest;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Lines end in a newline alone, as the native lane's do.
  _setmode(_fileno(stdout), _O_BINARY);
  std::string modulePath;
  int at = 1;
  if (argc == 4 && std::string(argv[1]) == "--module") {
    modulePath = argv[2];
    at = 3;
  }
  if (argc != at + 1) {
    std::fprintf(stderr, "usage: win32_digest.exe [--module PATH] DIR\n");
    return 2;
  }
  if (modulePath.empty()) {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    modulePath = folderOf(std::string(self, n)) + "VUZAZO.fio";
  }
  vuzazo::ModuleExports m;
  HMODULE handle = LoadLibraryExA(modulePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!handle) {
    std::fprintf(stderr, "win32_digest: cannot load %s (error %lu)\n", modulePath.c_str(), GetLastError());
    return 2;
  }
  if (const char* missing = vuzazo::resolveModuleExports(handle, &m)) {
    std::fprintf(stderr, "win32_digest: %s has no export %s\n", modulePath.c_str(), missing);
    return 2;
  }
  using SetReportSink = void(__cdecl*)(void(__cdecl*)(int, int, int, int, const char*));
  HMODULE library = GetModuleHandleA("DADUVUV.dll");
  auto setSink =
      library
          ? reinterpret_cast<SetReportSink>(reinterpret_cast<void*>(GetProcAddress(library, "standInSetReportSink")))
          : nullptr;
  // Without the stand-in's sink no report would be seen, and every refusal
  // would digest as one without its codes.
  if (!setSink) {
    std::fprintf(stderr, "win32_digest: the module's DADUVUV.dll is not the stand-in; its reports cannot be read\n");
    return 2;
  }
  setSink(receiveReport);

  std::string dir = argv[at];
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "win32_digest: cannot list %s\n", argv[at]);
    return 2;
  }
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && digested(found.cFileName))
      names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  sortNames(&names);

  char temp[MAX_PATH];
  char wrapped[MAX_PATH];
  if (!GetTempPathA(MAX_PATH, temp) || !GetTempFileNameA(temp, "dig", 0, wrapped)) {
    std::fprintf(stderr, "win32_digest: no temporary file for the PNGs\n");
    return 2;
  }
  FolderDigest all;
  int status = 0;
  for (const std::string& name : names) {
    std::string path = dir + name;
    if (endsWithNoCase(name, ".png")) {
      std::vector<uint8_t> bytes;
      if (!readWhole(path, &bytes) || !writeWhole(wrapped, pngAsIcon(bytes))) {
        std::fprintf(stderr, "win32_digest: cannot wrap %s\n", name.c_str());
        status = 2;
        break;
      }
      path = wrapped;
    }
    const FileDigest digest = digestFile(m, path);
    const std::string line = digest.line(name);
    all.add(line, digest.refused());
    std::printf("%s\n", line.c_str());
  }
  DeleteFileA(wrapped);
  if (status) return status;
  std::printf("%s\n", all.line().c_str());
  std::fflush(stdout);
  return 0;
}
