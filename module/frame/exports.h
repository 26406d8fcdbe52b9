// The thirteen exports, declared once with their exact argument words so that the
// definitions and exports.def cannot drift apart (the stdcall decoration carries
// the word count into the symbol name that exports.def binds).
#pragma once
#include <windows.h>

#include "module/frame/row_transfer.h"

extern "C" {
LONG WINAPI qvDLLGetFileFmtNum(void);
INT_PTR CALLBACK DlgProcIcoInfo(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DlgProcFormatInfo(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HGLOBAL WINAPI qvIcoGetFormatInfo(void);
HGLOBAL WINAPI qvIcoGetFileData(HFILE file, LONG unused2, LONG unused3, LONG unused4);
LONG WINAPI qvIcoShowDlgFormatInfo(LONG hostValue, HWND owner, LONG unused3);
LONG WINAPI qvIcoShowDlgFileData(LONG hostValue, HWND owner, HGLOBAL fileInfo, LONG unused4, LONG prevEnabled,
                                 LONG nextEnabled);
LONG WINAPI qvIcoShowDlgSaveOption(LONG unused1, LONG unused2, LONG unused3, LONG unused4, LONG unused5);
LONG WINAPI qvIcoFileRead(HFILE file, LONG unused2, HGLOBAL fileInfo, LONG context, RowPutProc rowProc, LONG unused6);
LONG WINAPI qvIcoFileWrite(HFILE file, HGLOBAL fileInfo, LONG context, RowGetProc rowProc);
LONG WINAPI qvIcoGetOffsetTable(LONG unused1, LONG unused2);
LONG WINAPI qvIcoGetPreviewImage(LONG unused1, LONG unused2);
INT_PTR CALLBACK ViewIconProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
