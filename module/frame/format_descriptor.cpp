// qvIcoGetFormatInfo: a new FormatDescriptor for the host, which owns it from then
// on. Every call makes a fresh block; the module keeps no reference to any.
#include "module/frame/format_descriptor.h"

#include <windows.h>

#include "core/common/bytes.h"
#include "module/frame/exports.h"
#include "module/frame/global_block.h"
#include "module/frame/module_state.h"
#include "module/frame/report.h"
#include "module/resources/resource_ids.h"

using namespace vuzazo;

HGLOBAL WINAPI qvIcoGetFormatInfo(void) {
  HGLOBAL block = GlobalAlloc(kMovableZeroed, descriptor::kSize);
  if (block == nullptr) {
    ReportError(Failure::DescriptorNotAllocated);
    return nullptr;
  }
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) {
    // A block that cannot be locked is as good as no memory: the host gets nothing.
    GlobalFree(block);
    ReportError(Failure::DescriptorNotAllocated);
    return nullptr;
  }

  // Every field not written here keeps the zero of the allocation.
  storeU16(bytes + descriptor::kHostValue0, descriptor::kHostValue0Value);
  storeU16(bytes + descriptor::kHostValue2, descriptor::kHostValue2Value);
  storeU32(bytes + descriptor::kHostValue80, descriptor::kHostValue80Value);

  // The short name was loaded at attach into a buffer of the field's own size;
  // copied up to its NUL, and never past the field's last byte, which stays 0.
  char* shortName = reinterpret_cast<char*>(bytes + descriptor::kShortName);
  for (size_t i = 0; i + 1 < descriptor::kShortNameSize && shortFormatName[i] != '\0'; ++i)
    shortName[i] = shortFormatName[i];

  // LoadStringA stops at the field's size, NUL included; a missing string leaves
  // the field empty and is not reported.
  char* longName = reinterpret_cast<char*>(bytes + descriptor::kLongName);
  if (LoadStringA(moduleInstance, IDS_LONG_NAME, longName, static_cast<int>(descriptor::kLongNameSize)) == 0)
    longName[0] = '\0';

  GlobalUnlock(block);
  return block;
}
