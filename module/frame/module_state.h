// Module-wide state set once at process attach and kept until unload.
#pragma once
#include <windows.h>

namespace vuzazo {

extern HINSTANCE moduleInstance;

// Texts preloaded at attach so that a memory failure, or a string that cannot be
// loaded, is reported without loading anything at that moment. Sizes include the
// terminating NUL.
constexpr int kFallbackStringLoadFailedSize = 30;
constexpr int kFallbackMemorySize = 50;
constexpr int kShortFormatNameSize = 4;
extern char fallbackStringLoadFailed[kFallbackStringLoadFailedSize];
extern char fallbackNoGlobalMemory[kFallbackMemorySize];
extern char fallbackNoLocalMemory[kFallbackMemorySize];
extern char shortFormatName[kShortFormatNameSize];

// The cell whose address the put form of RowTransferProc receives; the decoder
// stores each row's address in it before the call.
extern void* rowPointerCell;
extern void** rowPointerCellAddress;

// Process attach: keeps the instance handle and preloads the texts. A failed load
// leaves its buffer empty.
void attachModule(HINSTANCE instance);

}  // namespace vuzazo
