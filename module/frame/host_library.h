// The host's utility library, DADUVUV.dll: three functions imported by ordinal
// (16, 20, 44), C calling convention. Only ReportError calls hostReportError.
#pragma once
#include <windows.h>

extern "C" {
__declspec(dllimport) void __cdecl hostReportError(int operation, int stage, int step, int messageId, const char* text);
__declspec(dllimport) void __cdecl hostSetupDialog(HWND dialog, int mode);
__declspec(dllimport) HPALETTE __cdecl hostCreatePalette(int colours, int flags);
}
