#include "tools/icohost/usage.h"

#include <windows.h>

#include "tools/icohost/errors.h"

namespace vuzazo::icohost {

std::string usageText() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(ICOHOST_USAGE_RESOURCE), MAKEINTRESOURCEW(10) /* RCDATA */);
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // The text is linked in at build time; without it this icohost.exe is broken.
  if (!bytes) throw HostFault("icohost.exe carries no usage text (its resources are damaged)");
  return std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

}  // namespace vuzazo::icohost
