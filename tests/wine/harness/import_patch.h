// Replaces entries of a loaded module's import address table, so a test can stand
// between the shipped DLL and the platform: record calls, fail the Nth one, count
// what was taken and given back. Restored when the patch goes out of scope.
#pragma once
#include <windows.h>

#include <vector>

class ImportPatch {
 public:
  // By imported name (e.g. "KERNEL32.dll", "GlobalAlloc").
  ImportPatch(HMODULE module, const char* dll, const char* name, const void* replacement);
  // By ordinal (e.g. "DADUVUV.dll", 44).
  ImportPatch(HMODULE module, const char* dll, WORD ordinal, const void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // The function the entries held before; null when no entry was found.
  void* original() const { return original_; }
  bool found() const { return !slots_.empty(); }

 private:
  void install(HMODULE module, const char* dll, const char* name, WORD ordinal, const void* replacement);
  std::vector<void**> slots_;
  void* original_ = nullptr;
};
