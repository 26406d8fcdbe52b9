// The entry point only records the module's state at process attach; it answers
// TRUE for every reason and releases nothing at detach.
#include <windows.h>

#include "module/frame/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) vuzazo::attachModule(instance);
  return TRUE;
}
