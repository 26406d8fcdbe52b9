// Driving a modal dialog from inside its own message loop, for scripts and for
// pictures in the documentation: once the first dialog of the thread is shown,
// print its controls, capture it to a PNG, and close it with one of its buttons.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "tools/icohost/host_files.h"

namespace vuzazo::icohost {

struct DialogScript {
  std::string press;  // "", "ok", "cancel", "prev" or "next"
  FileArg capture;    // an empty path for no capture
  bool printControls = false;

  bool any() const { return !press.empty() || !capture.path.empty() || printControls; }
};

// Calls `show`, which runs a modal dialog and returns the dialog call's result,
// with the script armed for the first dialog that initialises on this thread.
// Without a press the dialog waits for the user. When the script cannot be
// carried out the dialog is closed with Cancel and this throws: InputError for a
// button the dialog does not offer, HostFault for a picture that cannot be taken.
LONG runDialog(const DialogScript& script, const std::function<LONG()>& show);

// The id of the button a press names: ok 1, cancel 2, prev 201, next 202; 0 for
// any other word.
int buttonIdForPress(const std::string& press);

}  // namespace vuzazo::icohost
