// The host's scan-line callback, RowTransferProc, in its two forms. Both are
// stdcall; the put form takes nine words, the get form eight.
#pragma once
#include <windows.h>

// The flags word: core/interface/row_flags.h.
#include "core/interface/row_flags.h"

// Decoding: hands one converted row to the host. The sixth word is the address
// of a cell holding the row's address. A result of 0 or less stops the transfer.
typedef LONG(WINAPI* RowPutProc)(LONG context, LONG zero, LONG row, LONG width, LONG one, void** rowCell, LONG flags,
                                 LONG minusOne, LONG seven);

// Encoding: asks the host for one source row. The result is the address of a cell
// holding the row's address, or 0 / -1 to stop the transfer.
typedef LONG_PTR(WINAPI* RowGetProc)(LONG context, LONG zero, LONG row, LONG width, LONG one, LONG flags, LONG minusOne,
                                     LONG seven);
