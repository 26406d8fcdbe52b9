// The format information dialog: a fixed description of the format and an OK
// button. Its only state is its DialogParamBlock, which ties the window to a live
// table entry for as long as the dialog call runs.
#include <windows.h>

#include "module/dialog_procs/param_table.h"
#include "module/frame/exports.h"
#include "module/frame/host_library.h"
#include "module/frame/module_state.h"
#include "module/frame/report.h"
#include "module/resources/resource_ids.h"

namespace vuzazo {
namespace {
constexpr int kEndClosed = 1;
constexpr int kHostSetupMode = 1;
}  // namespace
}  // namespace vuzazo

using namespace vuzazo;

LONG WINAPI qvIcoShowDlgFormatInfo(LONG hostValue, HWND owner, LONG /*unused3*/) {
  auto* block = static_cast<DialogParamBlock*>(AllocDialogParam(sizeof(DialogParamBlock)));
  if (block == nullptr) return 0;  // the table has reported
  block->reservedWord = 0;
  block->hostData = hostValue;

  const INT_PTR result = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(IDD_FORMAT_INFO), owner, DlgProcFormatInfo,
                                         reinterpret_cast<LPARAM>(block));
  // The block outlives the window on both sides; it goes whatever the call gave.
  FreeDialogParam(block);
  if (result == -1) {
    ReportError(Failure::FormatInfoDialogNotCreated);
    return 0;
  }
  return static_cast<LONG>(result);
}

INT_PTR CALLBACK DlgProcFormatInfo(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The block comes as lParam; the window goes only into a block the table holds.
    if (DialogParamBlock* block = liveDialogParam(reinterpret_cast<void*>(lParam))) block->dialogWindow = dialog;
    hostSetupDialog(dialog, kHostSetupMode);
    return TRUE;  // the dialog manager sets the default focus
  }
  // Only a check that the window belongs to a live block; the message is handled
  // the same either way.
  FindDialogParam(dialog);
  if (message == WM_COMMAND) {
    const WORD id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL) {
      EndDialog(dialog, kEndClosed);
      return TRUE;
    }
  }
  return FALSE;
}
