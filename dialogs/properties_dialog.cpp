// The Properties dialog. Not built yet.
#include "plugin/exports.h"

LONG WINAPI qvIcoShowDlgFileData(LONG, HWND, HGLOBAL, LONG, LONG, LONG) { return 0; }

INT_PTR CALLBACK DlgProcIcoInfo(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
