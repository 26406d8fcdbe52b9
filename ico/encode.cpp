// qvIcoFileWrite: the icon encoder. Not built yet.
#include "plugin/exports.h"

LONG WINAPI qvIcoFileWrite(HFILE, HGLOBAL, LONG, RowGetProc) { return 0; }
