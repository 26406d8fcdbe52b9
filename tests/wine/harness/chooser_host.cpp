#include "tests/wine/harness/chooser_host.h"

#include "module/resources/resource_ids.h"

namespace {

struct Run {
  const ChooserScript* script = nullptr;
  HWND dialog = nullptr;
  bool ran = false;
};
Run* currentRun = nullptr;

BOOL CALLBACK findDialog(HWND window, LPARAM) {
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window)) {
    currentRun->dialog = window;
    return FALSE;
  }
  return TRUE;
}

// Runs inside the dialog's modal loop: the dialog exists, has been initialised
// and is showing.
void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // The timer goes first, so that a script which pumps messages does not set off further ticks.
  KillTimer(nullptr, id);
  Run* run = currentRun;
  if (!run || run->ran) return;
  run->ran = true;
  EnumThreadWindows(GetCurrentThreadId(), findDialog, 0);
  if (!run->dialog) return;
  paintNow(run->dialog);
  (*run->script)(run->dialog);
  // A script that closed the dialog leaves it destroyed or hidden, and the real result then
  // stands.
  if (IsWindow(run->dialog) && IsWindowVisible(run->dialog)) EndDialog(run->dialog, kChooserLeftOpen);
}

}  // namespace

void paintNow(HWND dialog) { UpdateWindow(dialog); }

RECT iconsBoxRect(HWND dialog) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, IDC_ICONS_BOX), &r);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void pressButton(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

INT_PTR runChooser(const VuzazoModule& module, HostChooserRecord* record, const ChooserScript& script, HWND owner) {
  Run run;
  run.script = &script;
  currentRun = &run;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, onTimer);
  const INT_PTR result =
      DialogBoxParamA(module.handle, MAKEINTRESOURCEA(IDD_ICON_CHOOSER), owner,
                      reinterpret_cast<DLGPROC>(module.ViewIconProc), reinterpret_cast<LPARAM>(&record->state));
  if (!run.ran) KillTimer(nullptr, timer);
  currentRun = nullptr;
  return result;
}
