// The shipped VUZAZO.fio as the host sees it: loaded by LoadLibrary from the test
// program's folder, its exports fetched by name through pointers of their exact
// stdcall types.
#pragma once
#include <windows.h>

#include <string>

#include "module/frame/row_transfer.h"

namespace exports {
using GetFileFmtNum = LONG(WINAPI*)();
using DlgProc = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using GetFormatInfo = HGLOBAL(WINAPI*)();
using GetFileData = HGLOBAL(WINAPI*)(HFILE, LONG, LONG, LONG);
using ShowDlgFormatInfo = LONG(WINAPI*)(LONG, HWND, LONG);
using ShowDlgFileData = LONG(WINAPI*)(LONG, HWND, HGLOBAL, LONG, LONG, LONG);
using ShowDlgSaveOption = LONG(WINAPI*)(LONG, LONG, LONG, LONG, LONG);
using FileRead = LONG(WINAPI*)(HFILE, LONG, HGLOBAL, LONG, RowPutProc, LONG);
using FileWrite = LONG(WINAPI*)(HFILE, HGLOBAL, LONG, RowGetProc);
using TwoWords = LONG(WINAPI*)(LONG, LONG);
}  // namespace exports

struct VuzazoModule {
  HMODULE handle = nullptr;
  exports::GetFileFmtNum qvDLLGetFileFmtNum = nullptr;
  exports::DlgProc DlgProcIcoInfo = nullptr;
  exports::DlgProc DlgProcFormatInfo = nullptr;
  exports::GetFormatInfo qvIcoGetFormatInfo = nullptr;
  exports::GetFileData qvIcoGetFileData = nullptr;
  exports::ShowDlgFormatInfo qvIcoShowDlgFormatInfo = nullptr;
  exports::ShowDlgFileData qvIcoShowDlgFileData = nullptr;
  exports::ShowDlgSaveOption qvIcoShowDlgSaveOption = nullptr;
  exports::FileRead qvIcoFileRead = nullptr;
  exports::FileWrite qvIcoFileWrite = nullptr;
  exports::TwoWords qvIcoGetOffsetTable = nullptr;
  exports::TwoWords qvIcoGetPreviewImage = nullptr;
  exports::DlgProc ViewIconProc = nullptr;

  // Loads a module file (the shipped one by default) and resolves every export by
  // name; a missing export leaves its pointer null.
  static VuzazoModule load(const std::string& path);
  // The shipped module, loaded once per test program.
  static const VuzazoModule& shipped();
};

// Folder of the running test program, with a trailing backslash.
std::string programFolder();
// Full path of the shipped module.
std::string shippedModulePath();
