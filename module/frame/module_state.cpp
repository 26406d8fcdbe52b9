/*
 * Fills the module's shared state in one pass at process attach, so that failure reporting and row
 * delivery later find their texts and cell address ready.
 */
#include "module/frame/module_state.h"

#include "module/resources/resource_ids.h"

namespace vuzazo {

HINSTANCE moduleInstance = nullptr;
char fallbackStringLoadFailed[kFallbackStringLoadFailedSize];
char fallbackNoGlobalMemory[kFallbackMemorySize];
char fallbackNoLocalMemory[kFallbackMemorySize];
char shortFormatName[kShortFormatNameSize];
void* rowPointerCell = nullptr;
void** rowPointerCellAddress = nullptr;

namespace {
void preload(UINT id, char* buffer, int size) {
  buffer[0] = '\0';
  if (LoadStringA(moduleInstance, id, buffer, size) == 0) buffer[0] = '\0';
}
}  // namespace

void attachModule(HINSTANCE instance) {
  // Set first, because each preload below finds its string through this handle.
  moduleInstance = instance;
  preload(IDS_STRING_LOAD_FAILED, fallbackStringLoadFailed, kFallbackStringLoadFailedSize);
  preload(IDS_NO_GLOBAL_MEMORY, fallbackNoGlobalMemory, kFallbackMemorySize);
  preload(IDS_NO_LOCAL_MEMORY, fallbackNoLocalMemory, kFallbackMemorySize);
  // Four bytes include the NUL, so a longer name is cut to three characters.
  preload(IDS_SHORT_NAME, shortFormatName, kShortFormatNameSize);
  rowPointerCellAddress = &rowPointerCell;
}

}  // namespace vuzazo
