// The icon chooser dialog procedure. Not built yet.
#include "plugin/exports.h"

INT_PTR CALLBACK ViewIconProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
