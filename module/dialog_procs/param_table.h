// The creation parameter of the module's own two dialogs (format information and
// Properties), and the fixed table of the blocks that are alive: allocated by a
// show export before its dialog exists, released after the dialog call returns.
#pragma once
#include <windows.h>

#include <cstdint>

namespace vuzazo {

// Module memory, never seen by the host: a plain record.
struct DialogParamBlock {
  HWND dialogWindow;  // set at WM_INITDIALOG; 0 until then
  LONG reservedWord;  // 0, not read
  LONG hostData;      // the show export's first word, kept as it came
  HGLOBAL fileInfo;   // Properties only: the ImageFileInfo to show
  LONG prevEnabled;   // Properties only
  LONG nextEnabled;   // Properties only
};
static_assert(sizeof(DialogParamBlock) == 24, "six 32-bit fields");

struct DialogParamSlot {
  HGLOBAL blockHandle;  // 0: the slot is free
  void* blockAddress;   // the block's locked address; 0 when free
  uint16_t blockSize;   // as requested; recorded, not consulted
};

constexpr int kDialogParamSlots = 20;

struct DialogParamTable {
  DialogParamSlot slots[kDialogParamSlots];
};

// All free at load; nothing clears it at unload.
extern DialogParamTable dialogParamTable;

// A zero-filled block of `size` bytes (only the low 16 bits count) in the lowest
// free slot; null after a report (table full, or no memory).
void* AllocDialogParam(UINT size);
// The live block at `address`, or null when no slot holds it.
DialogParamBlock* liveDialogParam(void* address);
// Releases the block at `address`; 1 when found, 0 after a report.
int FreeDialogParam(void* address);
// The live block whose dialogWindow matches `window` on its low 16 bits. A miss
// gives null and a report, unless some live block has not yet recorded its window:
// then the message comes from a dialog between its creation and WM_INITDIALOG.
DialogParamBlock* FindDialogParam(HWND window);

}  // namespace vuzazo
