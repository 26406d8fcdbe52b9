// Our own implementation of the host's utility library, enough for the module to
// run outside the editor: reports go to standard error (or to a host that asks
// for them, as icohost does to explain them), dialogs are centred, and the
// black-and-white palette is black then white.
#include <windows.h>

#include <cstdio>

extern "C" {

using ReportSink = void(__cdecl*)(int operation, int stage, int step, int messageId, const char* text);

namespace {
ReportSink reportSink = nullptr;
}

// Not part of the host library's interface: a stand-in host takes the reports
// here instead of seeing them printed.
void __cdecl standInSetReportSink(ReportSink sink) { reportSink = sink; }

void __cdecl hostReportError(int operation, int stage, int step, int messageId, const char* text) {
  if (reportSink) {
    reportSink(operation, stage, step, messageId, text);
    return;
  }
  std::fprintf(stderr, "error %d/%d/%d %d: %s\n", operation, stage, step, messageId, text ? text : "");
  std::fflush(stderr);
}

void __cdecl hostSetupDialog(HWND dialog, int /*mode*/) {
  RECT box;
  if (!GetWindowRect(dialog, &box)) return;
  RECT area;
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (!owner || !GetWindowRect(owner, &area)) {
    area.left = 0;
    area.top = 0;
    area.right = GetSystemMetrics(SM_CXSCREEN);
    area.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  const int x = area.left + ((area.right - area.left) - width) / 2;
  const int y = area.top + ((area.bottom - area.top) - height) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HPALETTE __cdecl hostCreatePalette(int colours, int /*flags*/) {
  if (colours != 2) return nullptr;
  struct {
    WORD version;
    WORD count;
    PALETTEENTRY entries[2];
  } palette = {0x300, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

}  // extern "C"
