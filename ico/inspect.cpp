// qvIcoGetFileData: file inspection. Not built yet.
#include "plugin/exports.h"

HGLOBAL WINAPI qvIcoGetFileData(HFILE, LONG, LONG, LONG) { return nullptr; }
