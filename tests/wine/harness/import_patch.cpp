#include "tests/wine/harness/import_patch.h"

#include <cstring>

namespace {
// The slot's page may be read-only, so it is opened for the write and then given its old
// protection back.
void writeSlot(void** slot, void* value) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), old, &old);
}
}  // namespace

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* name, const void* replacement) {
  install(module, dll, name, 0, replacement);
}

ImportPatch::ImportPatch(HMODULE module, const char* dll, WORD ordinal, const void* replacement) {
  install(module, dll, nullptr, ordinal, replacement);
}

void ImportPatch::install(HMODULE module, const char* dll, const char* name, WORD ordinal, const void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
    auto* lookup = reinterpret_cast<IMAGE_THUNK_DATA32*>(
        base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
    auto* iat = reinterpret_cast<void**>(base + desc->FirstThunk);
    for (; lookup->u1.AddressOfData; ++lookup, ++iat) {
      const DWORD entry = lookup->u1.AddressOfData;
      bool match = false;
      if (IMAGE_SNAP_BY_ORDINAL32(entry)) {
        match = name == nullptr && IMAGE_ORDINAL32(entry) == ordinal;
      } else if (name != nullptr) {
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + entry);
        match = std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0;
      }
      if (!match) continue;
      if (!original_) original_ = *iat;
      slots_.push_back(iat);
      writeSlot(iat, const_cast<void*>(replacement));
    }
  }
}

ImportPatch::~ImportPatch() {
  for (void** slot : slots_) writeSlot(slot, original_);
}
