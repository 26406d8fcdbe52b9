// A format module's exports as a host sees them: the thirteen entry points, each
// through a pointer of its exact stdcall type, resolved by name from a loaded
// module. Shared by icohost and the Wine tests, which each load the module their
// own way and keep their own handling of what is missing.
#pragma once
#include <windows.h>

#include <cstddef>

#include "module/frame/row_transfer.h"

namespace vuzazo {
namespace exports {

using GetFileFmtNum = LONG(WINAPI*)();
using GetFormatInfo = HGLOBAL(WINAPI*)();
using GetFileData = HGLOBAL(WINAPI*)(HFILE, LONG, LONG, LONG);
using ShowDlgFormatInfo = LONG(WINAPI*)(LONG, HWND, LONG);
using ShowDlgFileData = LONG(WINAPI*)(LONG, HWND, HGLOBAL, LONG, LONG, LONG);
using FileRead = LONG(WINAPI*)(HFILE, LONG, HGLOBAL, LONG, RowPutProc, LONG);
using FileWrite = LONG(WINAPI*)(HFILE, HGLOBAL, LONG, RowGetProc);
using ShowDlgSaveOption = LONG(WINAPI*)(LONG, LONG, LONG, LONG, LONG);
using GetOffsetTable = LONG(WINAPI*)(LONG, LONG);
using GetPreviewImage = LONG(WINAPI*)(LONG, LONG);
using DlgProc = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

}  // namespace exports

// The loaded module and its exports, each member named as the export is. A
// pointer the module does not export is null.
struct ModuleExports {
  HMODULE handle = nullptr;
  exports::GetFileFmtNum qvDLLGetFileFmtNum = nullptr;
  exports::GetFormatInfo qvIcoGetFormatInfo = nullptr;
  exports::GetFileData qvIcoGetFileData = nullptr;
  exports::ShowDlgFormatInfo qvIcoShowDlgFormatInfo = nullptr;
  exports::ShowDlgFileData qvIcoShowDlgFileData = nullptr;
  exports::FileRead qvIcoFileRead = nullptr;
  exports::FileWrite qvIcoFileWrite = nullptr;
  exports::ShowDlgSaveOption qvIcoShowDlgSaveOption = nullptr;
  exports::GetOffsetTable qvIcoGetOffsetTable = nullptr;
  exports::GetPreviewImage qvIcoGetPreviewImage = nullptr;
  // The chooser's procedure: the host creates that dialog from the module's
  // template itself.
  exports::DlgProc ViewIconProc = nullptr;
  // The procedures of the dialogs the module creates itself; a host only needs
  // them to be there.
  exports::DlgProc DlgProcIcoInfo = nullptr;
  exports::DlgProc DlgProcFormatInfo = nullptr;
};

constexpr size_t kModuleExportCount = 13;

// Sets exports->handle to module and resolves all thirteen exports from it by
// name, in the order declared above. Returns the name of the first export the
// module lacks (its pointer, and those of any others missing, left null), or
// nullptr when it has them all.
const char* resolveModuleExports(HMODULE module, ModuleExports* exports);

}  // namespace vuzazo
