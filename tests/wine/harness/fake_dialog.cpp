/*
 * Answers the module's DialogBoxParamA calls from file-level state, since that function has no
 * place for an object pointer. One FakeDialog at a time can therefore be in use. The constructor
 * clears the record; the destructor leaves it readable.
 */
#include "tests/wine/harness/fake_dialog.h"

#include <cstring>

#include "tests/wine/harness/platform_spy.h"

namespace {

FakeDialog::Body fakeBody;
std::vector<DialogCall> fakeCalls;
PlatformSpy* activeSpy = nullptr;

INT_PTR WINAPI fakeDialogBoxParamA(HINSTANCE, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM param) {
  DialogCall call{reinterpret_cast<UINT_PTR>(name), owner, reinterpret_cast<void*>(procedure), {}, 0};
  std::memcpy(call.block, reinterpret_cast<const void*>(param), sizeof call.block);
  call.liveBlocks = activeSpy ? activeSpy->liveBlocks().size() : 0;
  // Recorded before the body runs, so nested calls follow their outer call. The body gets the
  // local copy, which a growing vector cannot move.
  fakeCalls.push_back(call);
  return fakeBody ? fakeBody(call) : 1;
}

}  // namespace

FakeDialog::FakeDialog(HMODULE module, PlatformSpy& spy, Body body)
    : patch_(module, "USER32.dll", "DialogBoxParamA", reinterpret_cast<const void*>(&fakeDialogBoxParamA)) {
  activeSpy = &spy;
  fakeBody = std::move(body);
  fakeCalls.clear();
}

FakeDialog::~FakeDialog() {
  fakeBody = nullptr;
  activeSpy = nullptr;
}

const std::vector<DialogCall>& FakeDialog::calls() { return fakeCalls; }
