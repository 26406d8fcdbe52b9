#include "module/dialog_procs/param_table.h"

#include "module/frame/report.h"

namespace vuzazo {

DialogParamTable dialogParamTable;

namespace {
uint16_t low16(const void* value) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(value)); }
}  // namespace

void* AllocDialogParam(UINT size) {
  DialogParamSlot* slot = nullptr;
  for (DialogParamSlot& s : dialogParamTable.slots) {
    if (s.blockHandle == nullptr) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) {
    ReportError(Failure::DialogTableFull);
    return nullptr;
  }
  const uint16_t bytes = static_cast<uint16_t>(size);
  // Stored at once: a failed allocation leaves 0 there, and the slot stays free.
  slot->blockHandle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
  if (slot->blockHandle == nullptr) {
    ReportError(Failure::DialogBlockNotAllocated);
    return nullptr;
  }
  void* address = GlobalLock(slot->blockHandle);
  if (address == nullptr) {
    // Fixed memory always locks; should it not, the block is no use to anyone.
    GlobalFree(slot->blockHandle);
    slot->blockHandle = nullptr;
    ReportError(Failure::DialogBlockNotAllocated);
    return nullptr;
  }
  slot->blockAddress = address;
  slot->blockSize = bytes;
  return address;
}

DialogParamBlock* liveDialogParam(void* address) {
  if (address == nullptr) return nullptr;
  for (const DialogParamSlot& s : dialogParamTable.slots)
    if (s.blockHandle != nullptr && s.blockAddress == address) return static_cast<DialogParamBlock*>(address);
  return nullptr;
}

int FreeDialogParam(void* address) {
  for (DialogParamSlot& s : dialogParamTable.slots) {
    if (s.blockAddress != address || address == nullptr) continue;
    GlobalUnlock(s.blockHandle);
    GlobalFree(s.blockHandle);
    s.blockHandle = nullptr;
    s.blockAddress = nullptr;
    return 1;
  }
  ReportError(Failure::DialogBlockNotFound);
  return 0;
}

DialogParamBlock* FindDialogParam(HWND window) {
  bool someoneStarting = false;
  for (DialogParamSlot& s : dialogParamTable.slots) {
    if (s.blockHandle == nullptr) continue;
    auto* block = static_cast<DialogParamBlock*>(s.blockAddress);
    if (low16(block->dialogWindow) == low16(window)) return block;
    if (block->dialogWindow == nullptr) someoneStarting = true;
  }
  // The dialog manager sends some messages (WM_SETFONT among them) before
  // WM_INITDIALOG lets the procedure record its window; a block still waiting
  // for its window means the message is that dialog's, not a stray one.
  if (!someoneStarting) ReportError(Failure::DialogWindowUnknown);
  return nullptr;
}

}  // namespace vuzazo
