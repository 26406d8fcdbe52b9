// qvIcoFileRead: image decoding. Not built yet.
#include "plugin/exports.h"

LONG WINAPI qvIcoFileRead(HFILE, LONG, HGLOBAL, LONG, RowPutProc, LONG) { return 0; }
