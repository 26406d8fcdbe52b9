// The host's side of the icon chooser: the record it owns and fills (the first 48
// bytes laid out as the host and the module agree, followed by the host's own
// words), and the dialog created from the module's template 210 with the module's
// ViewIconProc, exactly as the host creates it. A script runs inside the dialog's
// modal loop once the dialog is showing and painted.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tools/host_side/chooser_state.h"
#include "tests/wine/harness/module.h"

// The host keeps words of its own after the dialog's 48 bytes; the dialog must
// never touch them.
struct HostChooserRecord {
  IconChooserState state{};
  uint32_t hostOwn[4] = {0xC0FFEE01u, 0xC0FFEE02u, 0xC0FFEE03u, 0xC0FFEE04u};
  bool hostOwnIntact() const {
    return hostOwn[0] == 0xC0FFEE01u && hostOwn[1] == 0xC0FFEE02u && hostOwn[2] == 0xC0FFEE03u &&
           hostOwn[3] == 0xC0FFEE04u;
  }
};

using ChooserScript = std::function<void(HWND dialog)>;

// What DialogBoxParamA returned when the script left the dialog open and the
// harness had to end it.
constexpr INT_PTR kChooserLeftOpen = 77;

// DialogBoxParamA(module, 210, owner, ViewIconProc, &record): the script runs
// inside the modal loop after the dialog has painted, and is expected to close
// the dialog (OK or Cancel); if it does not, the harness ends it with
// kChooserLeftOpen. Returns DialogBoxParamA's result.
INT_PTR runChooser(const VuzazoModule& module, HostChooserRecord* record, const ChooserScript& script,
                   HWND owner = nullptr);

// Paints whatever is pending now (WM_PAINT through the dialog procedure).
void paintNow(HWND dialog);

// The "Icons" box in dialog client coordinates.
RECT iconsBoxRect(HWND dialog);

// Presses a dialog button as the user would, by its notification.
void pressButton(HWND dialog, int id);
