// Exports whose answers never change: one format, no save options, no offset
// table, no preview image. They read none of their words and report nothing.
#include "module/frame/exports.h"

LONG WINAPI qvDLLGetFileFmtNum(void) { return 1; }

LONG WINAPI qvIcoShowDlgSaveOption(LONG, LONG, LONG, LONG, LONG) { return 1; }

LONG WINAPI qvIcoGetOffsetTable(LONG, LONG) { return 0; }

LONG WINAPI qvIcoGetPreviewImage(LONG, LONG) { return -1; }
