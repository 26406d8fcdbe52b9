// qvIcoGetFormatInfo: the format descriptor block. Not built yet.
#include "plugin/exports.h"

HGLOBAL WINAPI qvIcoGetFormatInfo(void) { return nullptr; }
