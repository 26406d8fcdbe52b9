// The format module icohost drives: loaded from a path, its exports resolved by
// name with their exact argument words, as the host image editor does.
#pragma once
#include <windows.h>

#include <string>

#include "module/frame/row_transfer.h"

namespace icohost {

struct FormatModule {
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

  std::string path;  // full path, for messages
  std::string name;  // file name alone, for messages
  HMODULE handle = nullptr;
  GetFileFmtNum qvDLLGetFileFmtNum = nullptr;
  GetFormatInfo qvIcoGetFormatInfo = nullptr;
  GetFileData qvIcoGetFileData = nullptr;
  ShowDlgFormatInfo qvIcoShowDlgFormatInfo = nullptr;
  ShowDlgFileData qvIcoShowDlgFileData = nullptr;
  FileRead qvIcoFileRead = nullptr;
  FileWrite qvIcoFileWrite = nullptr;
  ShowDlgSaveOption qvIcoShowDlgSaveOption = nullptr;
  GetOffsetTable qvIcoGetOffsetTable = nullptr;
  GetPreviewImage qvIcoGetPreviewImage = nullptr;
  DLGPROC ViewIconProc = nullptr;
  // The dialog procedures of the module's own dialogs: the module creates those
  // dialogs itself, so the host only checks that they are there.
  DLGPROC DlgProcIcoInfo = nullptr;
  DLGPROC DlgProcFormatInfo = nullptr;
};

// The module beside icohost.exe.
std::string defaultModulePath();

// Loads the module (its imports, DADUVUV.dll among them, are looked for beside it
// first) and resolves all thirteen exports of the format module interface. Throws HostError naming the
// file when it cannot be loaded or lacks an export.
FormatModule loadFormatModule(const std::string& path);

}  // namespace icohost
