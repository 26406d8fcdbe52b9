// A stand-in for DialogBoxParamA under the module's show exports: no dialog is
// shown, each call is recorded with what the module hands over (template,
// owner, procedure, the parameter block's six fields at that moment, and how many
// global blocks the module holds then), and a body of the test's own gives the
// call's result; the body may call the exports again, as a nested dialog would.
//
// It patches over the spy's own entry for the function while it lives, so the
// spy must outlive it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/wine/harness/import_patch.h"

class PlatformSpy;

struct DialogCall {
  UINT_PTR templateId;
  HWND owner;
  void* procedure;
  DWORD block[6];     // the parameter block's six fields at the time of the call
  size_t liveBlocks;  // global blocks the module holds at that moment
};

class FakeDialog {
 public:
  using Body = std::function<INT_PTR(const DialogCall&)>;
  // A null body answers 1.
  FakeDialog(HMODULE module, PlatformSpy& spy, Body body);
  ~FakeDialog();
  FakeDialog(const FakeDialog&) = delete;
  FakeDialog& operator=(const FakeDialog&) = delete;

  // Every call so far, in order.
  static const std::vector<DialogCall>& calls();

 private:
  ImportPatch patch_;
};
