// The format module icohost drives: loaded from a path, its exports resolved by
// name with their exact argument words, as the host image editor does.
#pragma once
#include <windows.h>

#include <string>

#include "module/frame/row_transfer.h"
#include "tools/icohost/host_files.h"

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

  std::string shown;  // the module as the user named it, for messages
  std::string name;   // file name alone, for messages
  HMODULE handle = nullptr;
  // True when the host library hands the module's reports to icohost, which then
  // tells them with each failure; false when it prints them itself.
  bool reportsCollected = false;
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

// The module beside icohost.exe, shown as such.
FileArg defaultModule();

// Loads the module (its imports, DADUVUV.dll among them, are looked for beside it
// first), resolves all thirteen exports of the format module interface, and asks
// the host library for the module's reports. Throws InputError naming the file
// when it is not a DLL, cannot be loaded or lacks an export.
FormatModule loadFormatModule(const FileArg& file);

}  // namespace icohost
