// The format information dialog. Not built yet.
#include "plugin/exports.h"

LONG WINAPI qvIcoShowDlgFormatInfo(LONG, HWND, LONG) { return 0; }

INT_PTR CALLBACK DlgProcFormatInfo(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
