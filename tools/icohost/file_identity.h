// Whether two names are one file: by the file's identity (its volume's serial
// number and its index there), so that another spelling of the path, a name
// that differs only in case, a short 8.3 name or a hard link are all seen for what
// they are.
#pragma once
#include <string>

namespace vuzazo::icohost {

// True when both names open and are the same file; false when either does not
// open.
bool sameFile(const std::wstring& a, const std::wstring& b);

}  // namespace vuzazo::icohost
