#include "tools/icohost/file_identity.h"

#include <windows.h>

namespace vuzazo::icohost {
namespace {

struct Identity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};

// Opened for no access at all, which a file held open by another program or a
// read-only one still allows; folders too.
bool identityOf(const std::wstring& path, Identity* identity) {
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const BOOL ok = GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  if (!ok) return false;
  identity->volume = information.dwVolumeSerialNumber;
  identity->indexHigh = information.nFileIndexHigh;
  identity->indexLow = information.nFileIndexLow;
  return true;
}

}  // namespace

bool sameFile(const std::wstring& a, const std::wstring& b) {
  Identity first;
  Identity second;
  if (!identityOf(a, &first) || !identityOf(b, &second)) return false;
  return first.volume == second.volume && first.indexHigh == second.indexHigh && first.indexLow == second.indexLow;
}

}  // namespace vuzazo::icohost
