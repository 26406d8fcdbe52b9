/*
 * Fills a ModuleExports from a loaded module by walking a table that pairs each export's name with
 * a function that writes the matching member. The table lets one loop serve members of different
 * pointer types. The module is neither loaded nor freed here, so its lifetime stays with the
 * caller.
 */
#include "tools/host_side/module_exports.h"

#include <type_traits>

namespace vuzazo {
namespace {

// Stores an export's address in its member, as the member's own pointer type.
template <auto kMember>
void store(ModuleExports* exports, FARPROC address) {
  using Pointer = std::remove_reference_t<decltype(exports->*kMember)>;
  // No check compares the member's declared signature with the export's real one, so the two must
  // be kept in step by hand.
  exports->*kMember = reinterpret_cast<Pointer>(reinterpret_cast<void*>(address));
}

struct ExportSlot {
  const char* name;
  void (*store)(ModuleExports*, FARPROC);
};

constexpr ExportSlot kSlots[] = {
    {"qvDLLGetFileFmtNum", store<&ModuleExports::qvDLLGetFileFmtNum>},
    {"qvIcoGetFormatInfo", store<&ModuleExports::qvIcoGetFormatInfo>},
    {"qvIcoGetFileData", store<&ModuleExports::qvIcoGetFileData>},
    {"qvIcoShowDlgFormatInfo", store<&ModuleExports::qvIcoShowDlgFormatInfo>},
    {"qvIcoShowDlgFileData", store<&ModuleExports::qvIcoShowDlgFileData>},
    {"qvIcoFileRead", store<&ModuleExports::qvIcoFileRead>},
    {"qvIcoFileWrite", store<&ModuleExports::qvIcoFileWrite>},
    {"qvIcoShowDlgSaveOption", store<&ModuleExports::qvIcoShowDlgSaveOption>},
    {"qvIcoGetOffsetTable", store<&ModuleExports::qvIcoGetOffsetTable>},
    {"qvIcoGetPreviewImage", store<&ModuleExports::qvIcoGetPreviewImage>},
    {"ViewIconProc", store<&ModuleExports::ViewIconProc>},
    {"DlgProcIcoInfo", store<&ModuleExports::DlgProcIcoInfo>},
    {"DlgProcFormatInfo", store<&ModuleExports::DlgProcFormatInfo>},
};
// A new export needs a slot above as well as a higher count; changing only one stops the build.
static_assert(sizeof kSlots / sizeof kSlots[0] == kModuleExportCount, "one slot per export");

}  // namespace

const char* resolveModuleExports(HMODULE module, ModuleExports* exports) {
  exports->handle = module;
  const char* missing = nullptr;
  for (const ExportSlot& slot : kSlots) {
    const FARPROC address = GetProcAddress(module, slot.name);
    if (!address && !missing) missing = slot.name;
    // Null is stored too, so a struct filled a second time keeps no pointer from the earlier
    // module.
    slot.store(exports, address);
  }
  return missing;
}

}  // namespace vuzazo
